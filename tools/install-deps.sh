#!/usr/bin/env bash
# Installs the Debian packages of tools/deps/*.txt that the named uses need and that are not
# installed yet. In each file, packages before any section line are needed to build and run
# the program; a section line "[test]", "[deb]" or "[fuzz]" starts the packages only the tests,
# the Debian package or the fuzzing need.
#   bash tools/install-deps.sh [test|deb|fuzz]...   installs (test takes deb along)
#   bash tools/install-deps.sh --list [USE]...       prints the packages, one a line
set -euo pipefail
cd "$(dirname "$0")/.."
list=""
if [ "${1:-}" = --list ]; then
  list=yes
  shift
fi
uses=" run "
for use in "$@"; do
  case $use in
    test) uses+="test deb " ;;
    deb|fuzz) uses+="$use " ;;
    *) echo "install-deps.sh: unknown use '$use' (test, deb or fuzz)" >&2; exit 2 ;;
  esac
done
mapfile -t wanted < <(awk -v uses="$uses" '
  FNR == 1 { section = "run" }
  /^\[[a-z]+\][ \t]*$/ { section = substr($1, 2, length($1) - 2); next }
  { sub(/#.*/, "") }
  index(uses, " " section " ") { for (i = 1; i <= NF; i++) print $i }
' tools/deps/*.txt | sort -u)
if [ -n "$list" ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "missing packages: ${missing[*]}" >&2
    echo "run this as root, or install sudo, to install them" >&2
    exit 1
  fi
  sudo=sudo
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
