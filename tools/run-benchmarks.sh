#!/usr/bin/env bash
# Runs every benchmark program of a build tree (programs named bench_*).
set -euo pipefail
dir=${1:?build directory}
export NETSHORT_SCREEN=headless
find "$dir" -maxdepth 4 -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do
  echo "== $b"; "$b"
done
