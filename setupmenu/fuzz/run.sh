#!/usr/bin/env bash
# Runs the set-up menu's fuzz targets of a build tree for a while each (FUZZ_SECONDS, default
# 120). Crashing inputs are copied into regressions/ beside this script, where the tests replay them.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
export NETSHORT_SCREEN=headless
bash "$here/../../tools/run-fuzz.sh" "$build" "$here" cform:setupmenu/fuzz/fuzz_colour_form \
  dlg:setupmenu/fuzz/fuzz_dialog_file
