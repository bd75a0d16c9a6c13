#!/usr/bin/env bash
# Runs both fuzz targets of a build tree for a while each (FUZZ_SECONDS, default 120), from the
# seeds, the regressions, the system's empty tables and the true index of the targets' table.
# Crashing inputs are copied into regressions/ beside this script, where the tests replay them.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
FUZZ_WORK=$(mktemp -d)
export FUZZ_WORK
trap 'rm -rf "$FUZZ_WORK"' EXIT
mkdir -p "$FUZZ_WORK/dbf-corpus" "$FUZZ_WORK/ndx-corpus"
"$build"/tools/mktables/mktables "$FUZZ_WORK/dbf-corpus"
export NDX_SEED_DIR="$FUZZ_WORK/ndx-corpus"
bash "$here/../../../tools/run-fuzz.sh" "$build" "$here" dbf:platform/dbase/fuzz/fuzz_dbf ndx:platform/dbase/fuzz/fuzz_ndx
