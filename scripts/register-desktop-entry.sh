#!/usr/bin/env bash
# Registers the Panefit of a build folder with the user's desktop, so launchers list it and
# panefit:// links (xdg-open, browsers) start it or reach the running copy.
#   scripts/register-desktop-entry.sh [build-folder]    default: build
# A development build (PANEFIT_DEVELOPMENT_BUILD) registers as com.marrowkit.panefit.dev and takes
# only panefit-dev:// links, so it never answers the links meant for an installed copy; any other
# build registers as com.marrowkit.panefit for both schemes. Writes the entry into
# ${XDG_DATA_HOME:-~/.local/share}/applications and the scheme defaults into
# ${XDG_CONFIG_HOME:-~/.config}/mimeapps.list; nothing outside the user's folders.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${1:-build}
[ "${build#/}" = "$build" ] && build="$root/$build"
program="$build/src/app/panefit"
if [ ! -x "$program" ]; then
  echo "register-desktop-entry: no program at $program; build first" >&2
  exit 1
fi

if grep -qE '^PANEFIT_DEVELOPMENT_BUILD:BOOL=(ON|TRUE|YES|1)$' "$build/CMakeCache.txt" 2>/dev/null; then
  id=com.marrowkit.panefit.dev
  name="Panefit (development build)"
  schemes=(panefit-dev)
else
  id=com.marrowkit.panefit
  name=Panefit
  schemes=(panefit panefit-dev)
fi

# An Exec argument. A plain path stands bare: xdg-open's fallback (no desktop environment) takes
# the Exec line's first word as it is, quotes included. Any other path is quoted, with what a
# quoted argument must escape escaped, then every backslash doubled (the entry's own string
# escape), then "%" doubled (field codes).
exec_argument() {
  local s=$1
  if [[ $s =~ ^[A-Za-z0-9/._+-]+$ ]]; then
    printf '%s' "$s"
    return
  fi
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//\`/\\\`}
  s=${s//\$/\\\$}
  s=${s//\\/\\\\}
  s=${s//%/%%}
  printf '"%s"' "$s"
}

mime=""
for scheme in "${schemes[@]}"; do mime+="x-scheme-handler/$scheme;"; done

apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
entry="$apps/$id.desktop"
tmp=$(mktemp --suffix=.desktop "$apps/.$id.XXXXXX")
trap 'rm -f "$tmp"' EXIT
sed -e "s|^Name=.*|Name=$name|" \
    -e "/^Exec=/d" -e "/^Icon=/d" -e "/^MimeType=/d" \
    data/com.marrowkit.panefit.desktop > "$tmp"
{
  printf 'Exec=%s %%u\n' "$(exec_argument "$program")"
  printf 'Icon=%s\n' "$root/data/icons/com.marrowkit.panefit.svg"
  printf 'MimeType=%s\n' "$mime"
} >> "$tmp"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp"
fi
chmod 644 "$tmp"
mv "$tmp" "$entry"
trap - EXIT

if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$apps"
fi
if command -v xdg-mime >/dev/null; then
  for scheme in "${schemes[@]}"; do xdg-mime default "$id.desktop" "x-scheme-handler/$scheme"; done
else
  echo "register-desktop-entry: xdg-mime is missing (package xdg-utils); links will not reach Panefit" >&2
fi
echo "Registered $id for links of ${schemes[*]/%/://} ($entry)"
