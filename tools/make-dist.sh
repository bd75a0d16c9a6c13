#!/usr/bin/env bash
# Writes the release archive netshort/… of the committed tree (default build-dist/netshort.tar.gz).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-dist/netshort.tar.gz}
mkdir -p "$(dirname "$out")"
git archive --format=tar.gz --prefix=netshort/ -o "$out" HEAD
echo "$out"
