#!/usr/bin/env bash
# Prints the Debian mirror this machine's apt uses for Debian 12 itself ("bookworm"), for
# debootstrap: PANEFIT_PACKAGE_MIRROR when set, else the URIs of the deb822 sources in
# /etc/apt/sources.list.d/*.sources, else the first matching line of /etc/apt/sources.list.
# Exits 1 with a message when it finds none, so no host is ever assumed.
set -euo pipefail
suite=${1:-bookworm}

if [ -n "${PANEFIT_PACKAGE_MIRROR:-}" ]; then
  echo "$PANEFIT_PACKAGE_MIRROR"
  exit 0
fi

# deb822: a stanza is a block of "Field: value" lines; take the first URI of a "deb" stanza that
# lists the suite itself (not -security or -updates).
for file in /etc/apt/sources.list.d/*.sources; do
  [ -r "$file" ] || continue
  uri=$(awk -v suite="$suite" '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" && !found) {
        split(uris, u, " "); print u[1]; found = 1
      }
      types = ""; suites = ""; uris = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    tolower($1) == "types:"  { $1 = ""; types = $0 }
    tolower($1) == "suites:" { $1 = ""; suites = $0 }
    tolower($1) == "uris:"   { $1 = ""; uris = $0 }
    END { flush() }' "$file" | sed 's/^ *//')
  if [ -n "$uri" ]; then
    echo "$uri"
    exit 0
  fi
done

if [ -r /etc/apt/sources.list ]; then
  # "deb [options] URI SUITE COMPONENTS..."
  uri=$(sed -e 's/#.*//' -e 's/\[[^]]*\]//' /etc/apt/sources.list |
        awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }')
  if [ -n "$uri" ]; then
    echo "$uri"
    exit 0
  fi
fi

echo "no Debian mirror for $suite in this machine's apt configuration; set PANEFIT_PACKAGE_MIRROR" >&2
exit 1
