#!/usr/bin/env bash
# Makes a signed update archive and its feed entry.
#   scripts/make-update.sh --tree <installed tree> --key <ed25519 private key, PEM> \
#                          --url <archive address> [--out <folder>] [--notes <notes address>]
# The tree is what `cmake --install` lays out (bin/panefit, share/panefit/info.json, ...); the
# archive is Panefit-<version>.tar.xz with the tree in one top folder of that name. The feed entry
# (an RSS <item>, for a feed whose <rss> declares the "sparkle" prefix) is written beside it as
# Panefit-<version>.item.xml, and the public key to build
# Panefit with (PANEFIT_UPDATE_PUBLIC_KEY) is printed. Make a key with:
#   openssl genpkey -algorithm ed25519 -out update-key.pem
set -euo pipefail

tree= key= url= out=. notes=
while [ $# -gt 0 ]; do
  case "$1" in
    --tree) tree=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --url) url=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    *) echo "make-update: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$tree" ] && [ -n "$key" ] && [ -n "$url" ] || { sed -n '2,9p' "$0" >&2; exit 2; }
info="$tree/share/panefit/info.json"
build=$(sed -n 's/.*"build": *"\([^"]*\)".*/\1/p' "$info" | head -n1)
version=$(sed -n 's/.*"version": *"\([^"]*\)".*/\1/p' "$info" | head -n1)
[ -n "$build" ] && [ -n "$version" ] || { echo "make-update: $info names no version and build" >&2; exit 1; }

mkdir -p "$out"
top="Panefit-$version"
archive="$out/$top.tar.xz"
# Plain files and folders only, owned by nobody in particular, in a stable order.
tar --create --xz --file "$archive" --sort=name --owner=0 --group=0 --numeric-owner \
    --mode='u+rwX,go+rX,go-w,a-s' --transform "s|^\.|$top|" --show-transformed-names \
    -C "$tree" .
if [ -n "$(tar --list --verbose --file "$archive" | grep -v '^[-d]')" ]; then
  echo "make-update: the tree holds links or special files; an update may hold only files and folders" >&2
  rm -f "$archive"
  exit 1
fi
length=$(stat -c %s "$archive")
signature=$(openssl pkeyutl -sign -rawin -inkey "$key" -in "$archive" | base64 -w0)
public=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64 -w0)

{
  echo "<item>"
  echo "  <title>Panefit $version</title>"
  echo "  <pubDate>$(LC_ALL=C date -u '+%a, %d %b %Y %H:%M:%S +0000')</pubDate>"
  echo "  <sparkle:version>$build</sparkle:version>"
  echo "  <sparkle:shortVersionString>$version</sparkle:shortVersionString>"
  [ -z "$notes" ] || echo "  <sparkle:releaseNotesLink>$notes</sparkle:releaseNotesLink>"
  echo "  <enclosure url=\"$url\" length=\"$length\" type=\"application/x-xz\" sparkle:edSignature=\"$signature\"/>"
  echo "</item>"
} > "$out/$top.item.xml"
echo "archive: $archive ($length bytes)"
echo "feed entry: $out/$top.item.xml"
echo "public key: $public"
