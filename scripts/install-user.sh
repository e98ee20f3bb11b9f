#!/usr/bin/env bash
# Installs Panefit for the current user, as a copy that updates itself:
#   ~/.local/opt/Panefit/versions/<build>/   the program (bin/panefit, share/...)
#   ~/.local/opt/Panefit/current             -> versions/<build>
#   ~/.local/opt/Panefit/install.json        the manifest: what was installed where
#   ~/.local/bin/panefit                     -> ../opt/Panefit/current/bin/panefit
#   ${XDG_DATA_HOME:-~/.local/share}/applications/com.marrowkit.panefit.desktop
# Usage:
#   scripts/install-user.sh [build-folder]       installs what `cmake --install` of the build lays out
#   scripts/install-user.sh --tree <folder>      installs an already installed tree (bin/, share/)
# Run again with a newer build to switch to it; the previous version is removed by the new one's
# first start. Nothing outside the user's folders is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
source_root=$(pwd)

tree=
if [ "${1:-}" = --tree ]; then
  tree=${2:?"--tree needs a folder"}
else
  build=${1:-build}
  [ "${build#/}" = "$build" ] && build="$source_root/$build"
  [ -f "$build/CMakeCache.txt" ] || { echo "install-user: $build is no build folder; build first" >&2; exit 1; }
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  cmake --install "$build" --prefix "$tree" >/dev/null
fi
[ -x "$tree/bin/panefit" ] || { echo "install-user: no program at $tree/bin/panefit" >&2; exit 1; }
info="$tree/share/panefit/info.json"
build_number=$(sed -n 's/.*"build": *"\([^"]*\)".*/\1/p' "$info" 2>/dev/null | head -n1)
version=$(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' "$info" 2>/dev/null | head -n1)
if ! [[ $build_number =~ ^[A-Za-z0-9._+-]+$ ]] || [ "$build_number" = . ] || [ "$build_number" = .. ]; then
  echo "install-user: $info names no usable build" >&2
  exit 1
fi

home=${HOME:?}
root="$home/.local/opt/Panefit"
bin="$home/.local/bin"
applications="${XDG_DATA_HOME:-$home/.local/share}/applications"
mkdir -p "$root/versions" "$bin" "$applications"

# The version folder is filled under a temporary name and renamed, so a half-copied version is
# never current.
target="$root/versions/$build_number"
staging="$root/.staging-install-$$"
rm -rf "$staging"
cp -a "$tree/." "$staging"
rm -rf "$target"
mv -T "$staging" "$target"
ln -sfn "versions/$build_number" "$root/.current-new"
mv -T "$root/.current-new" "$root/current"

program="$root/current/bin/panefit"
ln -sfn "$program" "$bin/panefit"

# The desktop entry runs the program through `current`, so it follows every update. A path with
# characters the Exec key treats specially is quoted.
exec_path=$program
if ! [[ $program =~ ^[A-Za-z0-9/._+-]+$ ]]; then
  escaped=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
  exec_path="\"$escaped\""
fi
entry="$applications/com.marrowkit.panefit.desktop"
sed -e "s|^Exec=.*|Exec=$exec_path %u|" -e "s|^Icon=.*|Icon=$root/current/share/icons/hicolor/scalable/apps/com.marrowkit.panefit.svg|" \
  "$target/share/applications/com.marrowkit.panefit.desktop" > "$entry.new"
mv "$entry.new" "$entry"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$applications" 2>/dev/null || true

cat > "$root/install.json.new" <<JSON
{
  "kind": "per-user",
  "version": "$version",
  "build": "$build_number",
  "files": [
    "$bin/panefit",
    "$entry"
  ]
}
JSON
mv "$root/install.json.new" "$root/install.json"
echo "Installed Panefit $version ($build_number) in $root; run it as $bin/panefit"
