#!/usr/bin/env bash
# Makes the user's guide's pictures again: replays guide-script.txt headless on the worked
# example in a scratch copy of the installation tree and puts its screenshots into doc/images/.
#   doc/screenshots.sh [BUILD]      BUILD: the build tree (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
# The programs lie in a scratch copy of the tree (drive C:) and the task in a directory of its
# own (drive D:), set up from the shipped data files as an installed program's is, so that the
# pictures show the paths of an installed netshort on every machine.
scratch=$(mktemp -d /tmp/netshort-screenshots.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
work=$scratch/netshort
mkdir "$work" "$scratch/task"
cp -r "$build/netshort/." "$work/"
cp -r "$build/shipped" "$scratch/shipped"
cp "$here/guide-script.txt" "$work/"
(cd "$work" && NETSHORT_PRINTER= NETSHORT_DRIVES="C=$work" BUILD=$build \
   "$here/../platform/screen/replay.sh" "$work/guide-script.txt" ./netshort "$scratch/task")
mkdir -p "$here/images"
rm -f "$here"/images/*.png
cp "$work"/*.png "$here/images/"
echo "screenshots: $(ls "$here/images" | wc -l) pictures in $here/images"
