#!/usr/bin/env bash
# Proves that the README's test command works on a brand-new Debian 12 machine:
#   scripts/test-clean-machine.sh
# 1. A minimal Debian 12 made by debootstrap (the pristine base is kept in
#    ${PANEFIT_CLEAN_BASE:-/var/tmp/panefit-clean-base} and copied afresh for every run, so each
#    run starts from the same untouched system), with this machine's apt sources.
# 2. Only git and ca-certificates are installed beyond debootstrap's base; a fresh clone of the
#    current commit (what is committed, not the work tree) goes to /root/panefit there.
# 3. `scripts/test.sh` runs there as CI runs it (CI=true, an environment of its own, no display,
#    no session bus), installing whatever else it needs itself.
# Prints the test summary and the wall time, and fails when a test failed, was run again, or the
# command failed. The run's full output stays in the run folder's /root/test.log.
# Needs root (chroot, mounts) and the Debian package registry, reached through the mirror of this
# machine's apt configuration (scripts/debian-mirror.sh; PANEFIT_PACKAGE_MIRROR overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
# chroot, mount and debootstrap live in the system folders, which a plain PATH may leave out.
export PATH="$PATH:/usr/sbin:/sbin"
source_root=$(pwd)
base=${PANEFIT_CLEAN_BASE:-/var/tmp/panefit-clean-base}
root=${PANEFIT_CLEAN_ROOT:-/var/tmp/panefit-clean-run}

[ "$(id -u)" -eq 0 ] || { echo "test-clean-machine: needs root (chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || "$source_root/scripts/deps.sh" package >/dev/null
commit=$(git rev-parse HEAD)

mounted=()
cleanup() {
  # Whatever the tests left running in the chroot ends with it.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -lR "${mounted[$i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

if [ ! -x "$base/usr/bin/apt-get" ]; then
  echo "== Making a minimal Debian 12 ($base)"
  mirror=$("$source_root/scripts/debian-mirror.sh")
  rm -rf "$base.partial"
  debootstrap --variant=minbase bookworm "$base.partial" "$mirror" >/dev/null
  # The machine's own apt sources (with their security updates), as a new machine has them.
  rm -f "$base.partial/etc/apt/sources.list"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    if [ -r "$file" ]; then cp "$file" "$base.partial$file"; fi
  done
  [ -n "$(ls "$base.partial/etc/apt/sources.list" "$base.partial"/etc/apt/sources.list.d/* 2>/dev/null)" ] ||
    echo "deb $mirror bookworm main" >"$base.partial/etc/apt/sources.list"
  mv "$base.partial" "$base"
fi

echo "== A fresh copy of it ($root)"
rm -rf "$root"
cp -a "$base" "$root"
for fs in proc sys dev; do
  mount --rbind "/$fs" "$root/$fs"
  mount --make-rslave "$root/$fs"
  mounted+=("$root/$fs")
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

echo "== git and ca-certificates, and a fresh clone of $commit"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  sh -c 'apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null'
git clone -q --no-local "$source_root" "$root/root/panefit"
git -C "$root/root/panefit" checkout -q "$commit"

echo "== scripts/test.sh there, as CI runs it"
start=$(date +%s)
status=0
chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
  bash -c 'cd /root/panefit && scripts/test.sh' >"$root/root/test.log" 2>&1 || status=$?
elapsed=$(($(date +%s) - start))

summary=$(grep -E '^[0-9]+% tests passed' "$root/root/test.log" | tail -n 1 || true)
echo "${summary:-no test summary (see $root/root/test.log)}"
grep -A 200 -E '^The following tests FAILED' "$root/root/test.log" | grep -E '^\s+[0-9]+ - ' || true
printf 'wall time: %dm%02ds (packages, build and tests)\n' $((elapsed / 60)) $((elapsed % 60))
if grep -q 'End-to-end tests that failed once' "$root/root/test.log"; then
  grep 'End-to-end tests that failed once' "$root/root/test.log"
  echo "test-clean-machine: a test had to run again" >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ "$status" -ne 0 ]; then
  echo "test-clean-machine: scripts/test.sh failed (exit $status); the end of its output:" >&2
  tail -n 40 "$root/root/test.log" >&2
  exit 1
fi
echo "== Every test passed on a clean Debian 12"
