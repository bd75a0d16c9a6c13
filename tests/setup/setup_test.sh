#!/usr/bin/env bash
# setup.sh in a copy of the source's scripts, with make, the program and the package installer
# stood in for by scripts that write what they were asked: each command checked before anything
# is installed, its usage, the packages each command installs, and the run ending with the
# program's own status.
set -uo pipefail
src=${1:?source directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir -p "$work/tree/tools/deps" "$work/bin" "$work/tree/build/netshort"
cp "$src/setup.sh" "$work/tree/"
cp "$src/tools/install-deps.sh" "$work/tree/tools/"
cp "$src"/tools/deps/*.txt "$work/tree/tools/deps/"
log=$work/log
# Nothing counts as installed; the package installer and make write their arguments.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$log" >"$work/bin/apt-get"
printf '#!/bin/sh\necho "make $*" >>"%s"\n' "$log" >"$work/bin/make"
printf '#!/bin/sh\necho "netshort $*" >>"%s"\necho "no display" >&2\nexit 7\n' "$log" >"$work/tree/build/netshort/netshort"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work"/bin/* "$work/tree/build/netshort/netshort"
setup() { : >"$log"; PATH="$work/bin:$PATH" bash "$work/tree/setup.sh" "$@" >"$work/out" 2>"$work/err"; }
installed() { sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$log" | tr ' ' '\n'; }

# No command, a wrong one, --help: setup.sh's usage naming every command; nothing installed.
for args in "" "rnu" "--help"; do
  setup $args
  status=$?
  text=$(cat "$work/out" "$work/err")
  want=2
  [ "$args" = --help ] && want=0
  [ $status -eq $want ] || fail "'$args': status $status, not $want"
  for command in run test deb install; do
    grep -q "^  $command " <<<"$text" || fail "'$args': the usage does not name $command"
  done
  [ ! -s "$log" ] || fail "'$args' ran: $(cat "$log")"
  [ "$args" != rnu ] || grep -q "unknown command 'rnu'" "$work/err" || fail "rnu is not called unknown"
done

# Each right command: the packages of its use, then make (or, for run, the program itself, whose
# message and status end the run).
only_for_tests="clang clang-tidy clang-format gdal-bin dbview python3-pil xvfb file"
for command in run test deb install; do
  setup $command PREFIX=/opt/x
  status=$?
  packages=$(installed)
  grep -qx build-essential <<<"$packages" || fail "$command does not install build-essential"
  grep -qx libsdl2-dev <<<"$packages" || fail "$command does not install libsdl2-dev"
  case $command in
    run)
      [ $status -eq 7 ] || fail "run: status $status, not the program's 7"
      grep -qx "make tree PREFIX=/opt/x" "$log" || fail "run: $(cat "$log")"
      grep -qx "netshort " "$log" || fail "run did not start the program: $(cat "$log")"
      grep -q "no display" "$work/err" || fail "run: the program's message is not the last word"
      for p in $only_for_tests; do grep -qx "$p" <<<"$packages" && fail "run installs $p"; done
      ;;
    install)
      grep -qx "make install PREFIX=/opt/x" "$log" || fail "install: $(cat "$log")"
      for p in $only_for_tests; do grep -qx "$p" <<<"$packages" && fail "install installs $p"; done
      ;;
    test)
      grep -qx "make test PREFIX=/opt/x" "$log" || fail "test: $(cat "$log")"
      for p in gdal-bin python3-pil xvfb file dpkg-dev clang-tidy clang-format; do grep -qx "$p" <<<"$packages" || fail "test does not install $p"; done
      grep -qx clang <<<"$packages" && fail "test installs clang, which only the fuzzing needs"
      ;;
    deb)
      grep -qx "make deb PREFIX=/opt/x" "$log" || fail "deb: $(cat "$log")"
      for p in file dpkg-dev; do grep -qx "$p" <<<"$packages" || fail "deb does not install $p"; done
      grep -qx xvfb <<<"$packages" && fail "deb installs xvfb"
      ;;
  esac
done
[ "$(bash "$work/tree/tools/install-deps.sh" --list fuzz | grep -cx clang)" -eq 1 ] || fail "fuzz does not list clang"

if [ $failures -eq 0 ]; then
  echo "setup.sh: every check passed"
fi
exit $((failures > 0))
