#!/usr/bin/env bash
# Installs, with apt-get and only when missing, every Debian package Panefit needs.
#   scripts/deps.sh build   compiler, CMake and the libraries of the build
#   scripts/deps.sh test    the build's packages plus what the tests run on (Xvfb, openbox, X clients)
#   scripts/deps.sh run     the build's packages plus a virtual demo desktop for machines without X
#   scripts/deps.sh fuzz    the build's packages plus clang and its libFuzzer runtime (scripts/fuzz.sh)
# Idempotent: on a machine that has everything it only checks.
set -euo pipefail

what=${1:-test}

build=(
  g++ cmake ninja-build pkg-config
  nlohmann-json3-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxcb-xkb-dev libxcb-icccm4-dev libxcb-ewmh-dev
  libglib2.0-dev
  qt6-base-dev
)
desktop=(xvfb openbox x11-xserver-utils x11-utils xterm xdotool locales dbus xdg-utils desktop-file-utils)
desktop+=(trayer)       # an XEmbed tray on the demo desktop and in the start-up benchmark
desktop+=(imagemagick)  # "import": the demo desktop's screenshots
fuzz=(clang libclang-rt-14-dev)
build+=(qt6-svg-dev)                # the interface kit's symbols are SVG
desktop+=(fonts-inter)              # the kit's proportional text
desktop+=(fonts-roboto-unhinted)    # Roboto Condensed Bold: page titles
desktop+=(fonts-jetbrains-mono)     # monospaced text, kickers, key names
desktop+=(fonts-dejavu-core)        # key glyphs Inter lacks (enter)

packages=("${build[@]}")
case "$what" in
  build) ;;
  test|run) packages+=("${desktop[@]}") ;;
  fuzz) packages+=("${fuzz[@]}") ;;
  *) echo "usage: $0 [build|test|run|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  [ ${#sudo[@]} -eq 0 ] || command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The shell's tests check machine text under a decimal-comma locale, which must exist.
if [ "$what" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
