#!/usr/bin/env bash
# Tries the README's two set-up commands on a fresh minimal Debian 12, made with debootstrap:
# the release archive is unpacked there, the run command must build no test program and, with
# no display, say how to run; the test command must pass. Needs root (debootstrap, chroot).
#   FRESH_DIR     where the root is made (default build-fresh)
#   FRESH_MIRROR  the Debian mirror (default http://deb.debian.org/debian)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
dir=${FRESH_DIR:-$src/build-fresh}
mirror=${FRESH_MIRROR:-http://deb.debian.org/debian}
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

echo "== bash setup.sh run (no display)"
set +e
start=$(date +%s)
in_root "timeout 1200 bash setup.sh run" > "$dir/run.log" 2>&1
rc=$?
set -e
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
in_root "bash setup.sh test" > "$dir/test.log" 2>&1 || {
  tail -40 "$dir/test.log" >&2
  exit 1
}
grep 'tests passed' "$dir/test.log"
echo "test-fresh: passed"
