#!/usr/bin/env bash
# Brings in the Debian packages a fresh Debian lacks for the command (make among them), then
# runs it. Run as root or as a user with sudo.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'TEXT'
usage: bash setup.sh COMMAND [make variables]
  run      install what building and running need, build build/netshort/ and start netshort there
  test     install that and what the tests need, build and run every test (plain and sanitizer builds)
  deb      install what building and packaging need, build the Debian package build/netshort_*.deb
  install  install what building needs, build and install into PREFIX (default /usr/local),
           for example: bash setup.sh install PREFIX=/opt/netshort
Run as root or as a user with sudo; with make installed, `make COMMAND` does the same.
TEXT
}

case "${1:-}" in
  run|install) uses=() ;;
  test|deb) uses=("$1") ;;
  -h|--help) usage; exit 0 ;;
  "") usage >&2; exit 2 ;;
  *) echo "setup.sh: unknown command '$1'" >&2; usage >&2; exit 2 ;;
esac
command=$1
shift
bash tools/install-deps.sh "${uses[@]}"
if [ "$command" = run ]; then
  # The program's own messages and exit status end the run, not make's.
  make tree "$@"
  cd build/netshort
  exec ./netshort
fi
exec make "$command" "$@"
