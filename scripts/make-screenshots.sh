#!/usr/bin/env bash
# Remakes the README's screenshots in docs/ from the interface gallery at 1x, so they follow the
# interface: the settings window on the Shortcuts pane and the open tray menu in light, the layout
# editor in dark, each optimised without loss (optipng).
#   scripts/make-screenshots.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

scripts/deps.sh docs
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target panefit-gallery >/dev/null

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
mkdir -p docs
# shot <gallery page> <scheme> <file in docs/>
shot() {
  "$build/src/ui/panefit-gallery" --out "$pictures" --only "$1" --scheme "$2" --scale 1
  cp "$pictures/$1-$2@1x.png" "docs/$3"
  optipng -quiet -o5 -strip all "docs/$3"
  echo "docs/$3: $(stat -c %s "docs/$3") bytes"
}
shot settings-shortcuts-sizeup light shortcuts.png
shot layouts-editor dark layout-editor.png
shot tray-menu light tray-menu.png
