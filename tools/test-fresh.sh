#!/usr/bin/env bash
# Tries the README's set-up commands on a fresh minimal Debian 12, made with debootstrap: the
# release archive is unpacked there; a wrong command must install nothing; the run command must
# install none of the tests' packages, build no test program and, with no display, end with the
# program's message and status; the test command must pass; the Debian package must install on
# the system without an editor (bringing nano) and with one (bringing none), refuse its own
# data directory as a task directory, and leave nothing behind when removed. Needs root.
#   FRESH_DIR     where the root is made (default build-fresh)
#   FRESH_MIRROR  the Debian mirror (default http://deb.debian.org/debian)
#   FRESH_JOBS    build jobs (default: the processors)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
dir=${FRESH_DIR:-$src/build-fresh}
mirror=${FRESH_MIRROR:-http://deb.debian.org/debian}
jobs=${FRESH_JOBS:-$(nproc)}
root=$dir/root

if [ "$(id -u)" -ne 0 ]; then
  echo "test-fresh needs root (debootstrap and chroot)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}

unmount_all() {
  for m in dev proc sys; do
    mountpoint -q "$root/$m" && umount -R "$root/$m" || true
  done
}
trap unmount_all EXIT
unmount_all
rm -rf "$root"
mkdir -p "$dir"

echo "== debootstrap --variant=minbase bookworm"
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$dir/debootstrap.log" 2>&1 || {
  tail -20 "$dir/debootstrap.log" >&2
  exit 1
}
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"

for tool in make git gcc; do
  if chroot "$root" sh -c "command -v $tool" >/dev/null; then
    echo "the fresh root already has $tool: it is not a minimal system" >&2
    exit 1
  fi
done

echo "== release archive"
bash tools/make-dist.sh "$dir/netshort.tar.gz"
mkdir -p "$root/home/user"
tar -xzf "$dir/netshort.tar.gz" -C "$root/home/user"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /home/user/netshort && $1"
}

packages() { chroot "$root" dpkg-query -W -f='${Package} ${Status}\n' | grep -c ' installed$'; }

echo "== bash setup.sh rnu (a wrong command)"
before=$(packages)
set +e
in_root "bash setup.sh rnu" > "$dir/wrong.log" 2>&1
rc=$?
set -e
if [ $rc -ne 2 ] || ! grep -q "unknown command 'rnu'" "$dir/wrong.log" || [ "$(packages)" != "$before" ]; then
  cat "$dir/wrong.log" >&2
  echo "the wrong command ended with status $rc or installed packages" >&2
  exit 1
fi

echo "== bash setup.sh run (no display)"
set +e
start=$(date +%s)
in_root "timeout 1200 bash setup.sh run JOBS=$jobs" > "$dir/run.log" 2>&1
rc=$?
set -e
for p in clang gdal-bin xvfb python3-pil; do
  if chroot "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "the run command installed $p, which only the tests or the fuzzing need" >&2
    exit 1
  fi
done
if [ $rc -ne 1 ] || grep -q 'Error 1' "$dir/run.log"; then
  tail -5 "$dir/run.log" >&2
  echo "the run command without a display did not end with the program's status 1" >&2
  exit 1
fi
tail -5 "$dir/run.log"
if [ $rc -eq 0 ] || [ $rc -eq 124 ]; then
  echo "the run command without a display ended with status $rc" >&2
  exit 1
fi
grep -q 'NETSHORT_SCREEN=headless' "$dir/run.log" || {
  echo "the run command without a display did not say how to run" >&2
  exit 1
}
tests=$(find "$root/home/user/netshort/build" -type f -name 'test_*' -perm -u+x | wc -l)
if [ "$tests" -ne 0 ]; then
  echo "the run command built $tests test programs" >&2
  exit 1
fi
echo "run: status $rc after $(( $(date +%s) - start )) s, no test program built"

echo "== bash setup.sh test"
in_root "bash setup.sh test JOBS=$jobs" > "$dir/test.log" 2>&1 || {
  tail -40 "$dir/test.log" >&2
  exit 1
}
grep 'tests passed' "$dir/test.log"

echo "== the package, on a system without an editor and with one"
in_root "bash setup.sh deb JOBS=$jobs" > "$dir/deb.log" 2>&1 || {
  tail -20 "$dir/deb.log" >&2
  exit 1
}
installs() {
  in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./build/netshort_*.deb" >> "$dir/package.log" 2>&1
}
has() { chroot "$root" dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
if chroot "$root" sh -c 'command -v editor' >/dev/null; then
  echo "the fresh root already has an editor" >&2
  exit 1
fi
installs || { tail -20 "$dir/package.log" >&2; exit 1; }
has nano || { echo "the package brought no editor to a system without one" >&2; exit 1; }
# Started as root in the installation's own data directory: said so, nothing written there.
set +e
in_root "cd /usr/share/netshort && NETSHORT_SCREEN=headless HOME=/root netshort" > "$dir/own-dir.log" 2>&1
set -e
grep -q 'belongs to the installation' "$dir/own-dir.log" || { cat "$dir/own-dir.log" >&2; exit 1; }
[ ! -e "$root/usr/share/netshort/netshort.prt" ] || { echo "netshort wrote into /usr/share/netshort" >&2; exit 1; }
in_root "DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq netshort nano && apt-get install -y -qq vim-tiny" \
  >> "$dir/package.log" 2>&1
[ ! -e "$root/usr/share/netshort" ] || { echo "apt-get remove left /usr/share/netshort" >&2; exit 1; }
installs || { tail -20 "$dir/package.log" >&2; exit 1; }
! has nano || { echo "the package brought nano to a system with an editor" >&2; exit 1; }
[ -e "$root/usr/share/doc/netshort/copyright" ] || { echo "no /usr/share/doc/netshort/copyright" >&2; exit 1; }
echo "test-fresh: passed"
