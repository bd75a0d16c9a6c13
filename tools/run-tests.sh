#!/usr/bin/env bash
# Runs every CTest test of one build tree; headless unless told otherwise.
set -euo pipefail
dir=${1:?build directory}
export NETSHORT_SCREEN=${NETSHORT_SCREEN:-headless}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600
