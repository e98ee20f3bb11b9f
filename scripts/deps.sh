#!/usr/bin/env bash
# Installs, with apt-get and only when missing, every Debian package Panefit needs.
#   scripts/deps.sh build   compiler, CMake and the libraries of the build
#   scripts/deps.sh test    the build's packages plus what the tests run on (Xvfb, openbox, X clients)
#   scripts/deps.sh run     the build's packages plus a virtual demo desktop for machines without X
#   scripts/deps.sh fuzz    the build's packages plus clang and its libFuzzer runtime (scripts/fuzz.sh)
#   scripts/deps.sh package the build's packages plus what scripts/test-package.sh needs
#   scripts/deps.sh docs    the build's packages plus what scripts/make-screenshots.sh needs
# Idempotent: on a machine that has everything it only checks.
set -euo pipefail

what=${1:-test}

build=(
  g++ cmake ninja-build pkg-config
  git             # the build stamps the revision it was made from (About); without git it says "unknown"
  nlohmann-json3-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb1-dev libxcb-randr0-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxcb-xkb-dev libxcb-icccm4-dev libxcb-ewmh-dev
  libglib2.0-dev
  qt6-base-dev
  libssl-dev      # the updater: Ed25519 signatures of update archives
  libarchive-dev  # the updater: unpacking update archives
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
desktop+=(fonts-noto-color-emoji)   # emoji in layout, window and application names, in colour
# The end-to-end placements run under each of these window managers, with these clients
# (tests only: a user running Panefit needs none of them).
wms=()
wms+=(xfwm4)                        # Xfce's window manager
wms+=(icewm)                        # with its own taskbar, which the manager does not list
wms+=(fluxbox)                      # with its toolbar, shown only in the work area
wms+=(marco)                        # MATE's window manager
wms+=(mate-settings-daemon-common)  # settings schemas marco reads at start
wms+=(mutter)                       # GNOME's window manager, on X11
wms+=(kwin-x11)                     # KDE's window manager, on X11
wms+=(gnome-calculator)             # a GTK 3 client with client-side decorations and shadows
wms+=(featherpad)                   # a Qt client
wms+=(dbus-daemon)                  # dbus-run-session: a private bus for those two
wms+=(x11-apps)                     # xclock, whose process id comes after its window is listed
wms+=(i3-wm)                        # a tiling manager: no work area, no frame extents, docks it reparents
wms+=(xserver-xorg-video-dummy)     # Xorg with one real RandR output per monitor, which managers
                                    # that ignore xrandr --setmonitor (xfwm4, icewm, fluxbox) see
desktop+=(
  python3    # the update test's local web server
  openssl    # scripts/make-update.sh signs update archives
  xz-utils   # scripts/make-update.sh packs update archives
)
build+=(libxkbcommon-dev)           # the KWin backend: the keyboard's map
docs=(
  optipng      # scripts/make-screenshots.sh: the README's pictures, made small without loss
)
package=(
  debootstrap  # scripts/test-package.sh: a clean Debian 12 to install the package in
  dpkg-dev     # cpack: the package's library dependencies (dpkg-shlibdeps)
  file         # cpack: tells which installed files are programs whose libraries it looks up
  xvfb         # scripts/test-package.sh: the installed program's X server
)

# Panefit on a KWin Wayland session: the backend talks D-Bus through sd-bus, and its tests run in
# private headless KWin sessions with Wayland and Xwayland clients.
build+=(libsystemd-dev)             # sd-bus, the KWin backend's D-Bus connection
desktop+=(qt6-wayland)              # Panefit's own windows on a Wayland session
wms+=(kwin-wayland)                 # KWin on Wayland, run headless (--virtual) by the KWin tests
wms+=(xwayland)                     # X11 clients in those sessions
wms+=(weston)                       # weston-terminal, a Wayland client
wms+=(qtwayland5)                   # Qt 5 clients (featherpad) on Wayland
wms+=(plasma-wayland-protocols)     # fake-input.xml: the KWin tests' synthetic keys
wms+=(libwayland-dev)               # wayland-client and wayland-scanner for the fake-input client

packages=("${build[@]}")
case "$what" in
  build) ;;
  test) packages+=("${desktop[@]}" "${wms[@]}") ;;
  run) packages+=("${desktop[@]}") ;;
  fuzz) packages+=("${fuzz[@]}") ;;
  package) packages+=("${package[@]}") ;;
  docs) packages+=("${docs[@]}") ;;
  *) echo "usage: $0 [build|test|run|fuzz|package|docs]" >&2; exit 2 ;;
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
