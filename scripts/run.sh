#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build) and starts Panefit: on the user's X11
# display, or on a virtual demo desktop (scripts/demo-desktop.sh) when there is none.
#   scripts/run.sh [panefit arguments...]     for example: scripts/run.sh panefit://place/leftHalf
# While Panefit runs, a second call hands its links (or, with none, "open the settings window")
# to the running copy and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target panefit
program="$(pwd)/build/src/app/panefit"

if [ -z "${DISPLAY:-}" ]; then
  echo "No X display here: starting a demo desktop."
  exec scripts/demo-desktop.sh build "$@"
fi

scripts/register-desktop-entry.sh build
diagnostics="${XDG_DATA_HOME:-$HOME/.local/share}/Panefit/diagnostics.jsonl"
launches() {
  local n
  n=$(grep -c '"kind":"launch","detail":"v' "$diagnostics" 2>/dev/null) || true
  echo "${n:-0}"
}
before=$(launches)

"$program" "$@" &
panefit=$!
trap 'kill -TERM "$panefit" 2>/dev/null || true; wait "$panefit" 2>/dev/null || true; exit 0' INT TERM
# A copy that is already running takes the request and this one ends at once; a first copy
# runs on and writes its "launch" line.
for _ in $(seq 1 200); do
  if ! kill -0 "$panefit" 2>/dev/null; then
    if wait "$panefit"; then
      if [ $# -gt 0 ]; then
        echo "Panefit was already running on $DISPLAY: it took the links."
      else
        echo "Panefit was already running on $DISPLAY: it opened its settings window."
      fi
      exit 0
    fi
    status=$?
    echo "Panefit did not start (exit status $status)." >&2
    exit "$status"
  fi
  [ "$(launches)" -gt "$before" ] && break
  sleep 0.1
done

cat <<EOF
Panefit is running on $DISPLAY (pid $panefit): its icon is in the system tray, and its shortcuts
move the focused window (by default Ctrl+Alt+Super+Left: left half; the settings list them).
  Links:     xdg-open panefit://place/rightHalf   or   $program panefit://settings/shortcuts
  Its log:   $diagnostics
  Stop it:   Ctrl+C here, Quit in its tray menu, or kill $panefit
EOF
wait "$panefit" || true
