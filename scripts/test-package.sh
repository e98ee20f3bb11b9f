#!/usr/bin/env bash
# Builds the Debian package and checks it the way a clean machine would use it:
#   scripts/test-package.sh [build-folder]        default: build
# 1. cpack makes panefit_<version>-<build>_amd64.deb; `dpkg-deb --info` and `--contents` are
#    printed and checked for the program, the desktop entry, the icon, info.json, the build stamp,
#    the Qt, X and font dependencies and the recommended emoji font.
# 2. A minimal Debian 12 made by debootstrap (kept in ${PANEFIT_PACKAGE_ROOT:-/var/tmp/panefit-bookworm}
#    for the next run) installs the package with apt-get, dependencies and all.
# 3. The installed /usr/bin/panefit starts there on a private Xvfb and finishes its launch; a
#    second start forwards to it and exits 0.
# Needs root (chroot, mounting /proc there) and the Debian package registry (debootstrap, the
# dependencies), reached through the mirror of this machine's apt configuration
# (scripts/debian-mirror.sh; PANEFIT_PACKAGE_MIRROR overrides it).
set -euo pipefail
cd "$(dirname "$0")/.."
# chroot, mount and debootstrap live in the system folders, which a plain PATH may leave out.
export PATH="$PATH:/usr/sbin:/sbin"
source_root=$(pwd)
build=${1:-build}
[ "${build#/}" = "$build" ] && build="$source_root/$build"
root=${PANEFIT_PACKAGE_ROOT:-/var/tmp/panefit-bookworm}

[ "$(id -u)" -eq 0 ] || { echo "test-package: needs root (chroot)" >&2; exit 1; }
"$source_root/scripts/deps.sh" package >/dev/null

work=$(mktemp -d)
xvfb=
first=
cleanup() {
  [ -z "$first" ] || kill "$first" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  mountpoint -q "$root/proc" && umount "$root/proc" || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== Building the package"
cmake --build "$build" --parallel 3 --target panefit >/dev/null
(cd "$build" && cpack -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/panefit_*.deb)
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for file in ./usr/bin/panefit ./usr/share/applications/com.marrowkit.panefit.desktop \
            ./usr/share/icons/hicolor/scalable/apps/com.marrowkit.panefit.svg ./usr/share/panefit/info.json \
            ./usr/share/panefit/build-stamp.json; do
  [[ $contents == *" $file"* ]] || { echo "test-package: $file is missing" >&2; exit 1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
for dependency in libqt6widgets6 libqt6network6 libxcb1 libxcb-randr0 qt6-qpa-plugins fonts-inter fonts-jetbrains-mono; do
  [[ $depends == *"$dependency"* ]] || { echo "test-package: no dependency on $dependency" >&2; exit 1; }
done
[[ $(dpkg-deb --field "$deb" Recommends) == *fonts-noto-color-emoji* ]] ||
  { echo "test-package: fonts-noto-color-emoji is not recommended" >&2; exit 1; }

echo "== Installing it in a clean Debian 12 ($root)"
if [ ! -x "$root/usr/bin/apt-get" ]; then
  mirror=$("$source_root/scripts/debian-mirror.sh")
  debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
fi
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/panefit.deb"
chroot "$root" apt-get update -q >/dev/null
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/panefit.deb \
  | tail -n 3

echo "== Starting it on a private X server"
exec 3>"$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
rm -rf "$root/root/.local/share/Panefit" "$root/tmp/panefit-run"
mkdir -m 0700 -p "$root/tmp/panefit-run"
environment=(env -i HOME=/root PATH=/usr/bin:/bin XDG_RUNTIME_DIR=/tmp/panefit-run DISPLAY="$display" LANG=C.UTF-8)
chroot "$root" "${environment[@]}" /usr/bin/panefit >"$work/first.log" 2>&1 &
first=$!
log="$root/root/.local/share/Panefit/diagnostics.jsonl"
for _ in $(seq 300); do grep -q '"kind":"launch"' "$log" 2>/dev/null && break; sleep 0.1; done
if ! grep -q '"kind":"launch"' "$log" 2>/dev/null; then
  echo "test-package: the installed panefit did not finish its launch" >&2
  cat "$work/first.log" >&2
  exit 1
fi
grep '"kind":"launch"' "$log"
if ! timeout 20 chroot "$root" "${environment[@]}" /usr/bin/panefit >"$work/second.log" 2>&1; then
  echo "test-package: a second start did not forward to the first" >&2
  cat "$work/second.log" >&2
  exit 1
fi
kill -0 "$first" || { echo "test-package: the first copy ended" >&2; exit 1; }
echo "== The package installs in a clean Debian 12, starts, and a second start forwards to it"
