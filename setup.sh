#!/usr/bin/env bash
# Brings in the build tools a fresh Debian lacks (make among them), then runs make.
#   bash setup.sh run    builds the installation tree and starts the program
#   bash setup.sh test   builds and runs every test
# Run as root or as a user with sudo.
set -euo pipefail
cd "$(dirname "$0")"
if [ $# -eq 0 ]; then
  echo "usage: bash setup.sh run|test|<make target>" >&2
  exit 2
fi
bash tools/install-deps.sh
exec make "$@"
