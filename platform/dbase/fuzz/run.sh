#!/usr/bin/env bash
# Runs both fuzz targets of a build tree for a while each (FUZZ_SECONDS, default 120).
# Crashing inputs are copied into regressions/ beside this script, where the tests replay them.
set -euo pipefail
build=${1:?build directory}
seconds=${FUZZ_SECONDS:-120}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in dbf ndx; do
  mkdir -p "$work/$t-corpus" "$work/$t-crashes"
  cp "$here"/seeds/$t-* "$here"/regressions/$t-* "$work/$t-corpus/" 2>/dev/null || true
done
"$build"/tools/mktables/mktables "$work/dbf-corpus"
export NDX_SEED_DIR="$work/ndx-corpus"
status=0
for t in dbf ndx; do
  echo "== fuzz_$t for $seconds s"
  "$build"/platform/dbase/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=8192 \
    -artifact_prefix="$work/$t-crashes/" -print_final_stats=1 "$work/$t-corpus" || status=1
  for f in "$work/$t-crashes"/*; do
    [ -e "$f" ] || continue
    cp "$f" "$here/regressions/$t-$(basename "$f")"
    echo "kept $here/regressions/$t-$(basename "$f")"
  done
done
exit $status
