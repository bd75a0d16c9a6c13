#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every tracked C++ source that BUILD
# compiles (its compile_commands.json), and over the project's headers those include, in
# parallel; fails on any finding. BUILD must have been built (some sources include generated
# headers).
#   bash tools/run-clang-tidy.sh BUILD
# TIDY_JOBS sets the number of clang-tidy processes (the processors by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)
build=${1:?usage: bash tools/run-clang-tidy.sh BUILD}
build=$(cd "$build" && pwd -P)
db=$build/compile_commands.json
[ -f "$db" ] || { echo "run-clang-tidy.sh: no $db (configure the build with CMake first)" >&2; exit 1; }
clang_tidy=${CLANG_TIDY:-clang-tidy}
command -v "$clang_tidy" >/dev/null || { echo "run-clang-tidy.sh: $clang_tidy is not installed" >&2; exit 1; }
jobs=${TIDY_JOBS:-$(nproc)}

# Sources clang-tidy 14 crashes on while it parses them (a constant-evaluation note on a
# "..."_cp text that -fconstexpr-backtrace-limit=1 does not avoid).
skipped=(circuit/source_data_test.cpp)

# The tracked sources the build compiles (CMake writes one "file" entry a line).
mapfile -t sources < <(
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | sort -u |
    comm -12 - <(git ls-files -- '*.cpp' '*.cc' | sed "s|^|$root/|" | sort -u) |
    comm -23 - <(printf "$root/%s\n" "${skipped[@]}" | sort -u))
[ ${#sources[@]} -gt 0 ] || { echo "run-clang-tidy.sh: $db names no tracked source" >&2; exit 1; }

# Headers of the tracked top folders only: not the system's, not those generated in a build.
folders=$(git ls-files -- '*.h' | sed -n 's|^\([^/]*\)/.*|\1|p' | sort -u | paste -sd '|')
header_filter="^$root/($folders)/"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# Each file in a shell of its own, so that one clang-tidy dying does not stop xargs. clang 14
# crashes printing a long constant-evaluation backtrace of some "..."_cp texts: one entry only.
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$jobs" sh -c \
    '"$0" "$@" || { s=$?; for f; do :; done; [ $s -eq 1 ] || echo "clang-tidy: status $s on $f"; exit 1; }' \
    "$clang_tidy" -p "$build" --quiet --header-filter="$header_filter" --warnings-as-errors='*' \
    --extra-arg=-fconstexpr-backtrace-limit=1 >"$log" 2>&1 || status=$?
# clang-tidy's own count lines ("N warnings generated.") are noise; its findings are not.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' \
  "$log" || true
if [ $status -ne 0 ]; then
  echo "run-clang-tidy.sh: findings in the sources above (${#sources[@]} files checked)" >&2
  exit 1
fi
echo "run-clang-tidy.sh: ${#sources[@]} files, no finding"
