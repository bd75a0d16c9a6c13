#!/usr/bin/env bash
# Replays an input script headless and leaves its screenshots (shot FILE.png) and text dumps
# (dump FILE.txt) beside the script.
#   platform/screen/replay.sh SCRIPT [PROGRAM [ARGUMENTS...]]
# PROGRAM is a program of the installation tree (default: netshort, the launcher) or a path,
# run in the current directory. BUILD names the build tree (default: build).
set -euo pipefail
script=$(realpath "${1:?input script}")
shift
here=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(realpath "${BUILD:-$here/build}")/netshort
program=${1:-netshort}
[ $# -gt 0 ] && shift
export NETSHORT_HOME=$tree NETSHORT_SCREEN=headless NETSHORT_INPUT=$script
unset NETSHORT_MACHINE
status=0
case $program in */*) run=$program ;; *) run=$tree/$program ;; esac
"$run" "$@" || status=$?
echo "replay: $program ended with status $status; pictures and dumps in $(dirname "$script")"
exit $status
