#!/usr/bin/env bash
# Proves that CI passes on a brand-new Debian 12 machine:
#   scripts/test-clean-machine.sh
# 1. A minimal Debian 12 made by debootstrap --variant=minbase (no git, no `file`, no compiler; the
#    pristine base is kept in ${PANEFIT_CLEAN_BASE:-/var/tmp/panefit-clean-base} and copied afresh
#    for every run, so each run starts from the same untouched system), with this machine's apt
#    sources.
# 2. Only ca-certificates is installed beyond debootstrap's base. A fresh clone of the current
#    commit (what is committed, not the work tree) is made here, outside, and copied in to
#    /root/panefit, .git and all, as a CI runner puts its checkout on a machine.
# 3. All of `.ci/run` runs there as CI runs it (CI=true, `env -i` with a plain PATH and HOME, no
#    display, no session bus): the tests, then the package check, each installing whatever else
#    it needs itself.
# Prints the test summary, the package check's last line and the wall time, and fails when a test
# failed, was run again, or the command failed. The run's full output stays in the run folder's
# /root/ci.log.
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

# Ends whatever runs in the root (or in a root made inside it, as the package check makes) and
# takes every mount under it away, its own and those left by a run that was cut short, so that
# removing the folder never reaches into the machine's /dev, /proc or /sys.
release_root() {
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    case "$(readlink "/proc/$pid/root" 2>/dev/null)" in
      "$root" | "$root"/*) kill -9 "$pid" 2>/dev/null || true ;;
    esac
  done
  local mount
  for mount in $(awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount -R "$mount" 2>/dev/null || umount -lR "$mount" 2>/dev/null || true
  done
  if awk -v root="$root" '$2 == root || index($2, root "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "test-clean-machine: $root still has mounts; not touching it" >&2
    return 1
  fi
}
trap release_root EXIT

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
release_root
rm -rf "$root"
cp -a "$base" "$root"
for fs in proc sys dev; do
  mount --rbind "/$fs" "$root/$fs"
  mount --make-rslave "$root/$fs"
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

echo "== ca-certificates, and a copy of a fresh clone of $commit"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  sh -c 'apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends ca-certificates >/dev/null'
clone=$(mktemp -d)
git clone -q --no-local "$source_root" "$clone/panefit"
git -C "$clone/panefit" checkout -q "$commit"
cp -a "$clone/panefit" "$root/root/panefit"
rm -rf "$clone"
for tool in git file cc c++; do
  if chroot "$root" sh -c "command -v $tool" >/dev/null; then
    echo "test-clean-machine: the base already has $tool; it must start without it" >&2
    exit 1
  fi
done

echo "== .ci/run there, as CI runs it"
start=$(date +%s)
status=0
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
  bash -c 'cd /root/panefit && bash .ci/run' </dev/null >"$root/root/ci.log" 2>&1 || status=$?
elapsed=$(($(date +%s) - start))

log="$root/root/ci.log"
summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
echo "${summary:-no test summary (see $log)}"
grep -A 200 -E '^The following tests FAILED' "$log" | grep -E '^\s+[0-9]+ - ' || true
package=$(grep -E '^== The package installs' "$log" || true)
echo "${package:-the package check did not finish (see $log)}"
printf 'wall time: %dm%02ds (packages, build, tests and the package check)\n' $((elapsed / 60)) $((elapsed % 60))
if grep -q 'End-to-end tests that failed once' "$log"; then
  grep 'End-to-end tests that failed once' "$log"
  echo "test-clean-machine: a test had to run again" >&2
  [ "$status" -ne 0 ] || status=1
fi
if [ "$status" -ne 0 ] || [ -z "$package" ]; then
  echo "test-clean-machine: .ci/run failed (exit $status); the end of its output:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "== .ci/run passed on a clean Debian 12"
