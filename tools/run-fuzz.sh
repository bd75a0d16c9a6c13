#!/usr/bin/env bash
# Runs libFuzzer targets of a build tree for a while each (FUZZ_SECONDS, default 120):
#   run-fuzz.sh BUILD FOLDER PREFIX:TARGET...
# TARGET (a path in BUILD) starts from FOLDER/seeds/PREFIX-*, FOLDER/regressions/PREFIX-* and
# what the caller put into $FUZZ_WORK/PREFIX-corpus; the inputs that crash or hang it are
# copied into FOLDER/regressions/, where the tests replay them.
set -euo pipefail
build=${1:?build directory}
folder=${2:?folder of the seeds and regressions}
shift 2
seconds=${FUZZ_SECONDS:-120}
if [ -z "${FUZZ_WORK:-}" ]; then
  FUZZ_WORK=$(mktemp -d)
  trap 'rm -rf "$FUZZ_WORK"' EXIT
fi
status=0
for pair in "$@"; do
  prefix=${pair%%:*}
  target=${pair#*:}
  corpus=$FUZZ_WORK/$prefix-corpus
  crashes=$FUZZ_WORK/$prefix-crashes
  mkdir -p "$corpus" "$crashes"
  cp "$folder"/seeds/$prefix-* "$folder"/regressions/$prefix-* "$corpus/" 2>/dev/null || true
  echo "== $(basename "$target") for $seconds s"
  "$build/$target" -max_total_time="$seconds" -max_len=8192 -timeout=25 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" || status=1
  for f in "$crashes"/*; do
    [ -e "$f" ] || continue
    cp "$f" "$folder/regressions/$prefix-$(basename "$f")"
    echo "kept $folder/regressions/$prefix-$(basename "$f")"
  done
done
exit $status
