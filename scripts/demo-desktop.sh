#!/usr/bin/env bash
# A private demo desktop for machines without a display: Xvfb, openbox, an XEmbed tray and three
# terminal windows, with Panefit running on it. It shows what Panefit does (placements by its own
# hot keys, a layout applied through a link), writes a screenshot after each step, then keeps
# everything running until Ctrl+C.
#   scripts/demo-desktop.sh [build-folder] [panefit arguments...]
# Everything lives in one new folder under ${TMPDIR:-/tmp} (Panefit's data, settings, runtime
# folder and the screenshots), so the demo never touches the user's own Panefit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${1:-build}
shift || true
[ "${build#/}" = "$build" ] && build="$root/$build"
program="$build/src/app/panefit"
[ -x "$program" ] || { echo "demo: no program at $program; build first" >&2; exit 1; }

demo=$(mktemp -d "${TMPDIR:-/tmp}/panefit-demo.XXXXXX")
shots="$demo/screenshots"
data="$demo/data"
mkdir -p "$shots" "$data/Panefit" "$data/applications" "$demo/config" "$demo/run" "$demo/logs"
chmod 700 "$demo/run"

pids=()
cleanup() {
  trap - EXIT INT TERM
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'echo; echo "Stopping the demo desktop."; exit 0' INT TERM

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1 start=$SECONDS
  shift
  until "$@"; do
    (( SECONDS - start < limit )) || return 1
    sleep 0.1
  done
}

# The X server, on the first free display number.
Xvfb -displayfd 5 -screen 0 1600x900x24 -noreset -nolisten tcp >"$demo/logs/xvfb.log" 2>&1 5>"$demo/display" &
pids+=($!)
wait_for 10 grep -q . "$demo/display" || { echo "demo: Xvfb did not start (see $demo/logs/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$demo/display")"

# Panefit's folders, for this script and for every program started from it.
export XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$demo/config" XDG_RUNTIME_DIR="$demo/run"
# No session bus: notifications are skipped and the tray is the XEmbed one below.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$demo/run/no-bus"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# openbox without key bindings of its own, so every combination is free for Panefit.
cat >"$demo/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
EOF
openbox --config-file "$demo/rc.xml" >"$demo/logs/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
xsetroot -solid '#3b4252' 2>/dev/null || true
trayer --edge bottom --align right --widthtype request --height 28 --transparent true --alpha 0 --tint 0x2e3440 \
  --SetDockType true --SetPartialStrut true >"$demo/logs/trayer.log" 2>&1 &
pids+=($!)

# Three terminal windows, each with a class of its own and a desktop entry naming it, so a
# layout can tell them apart.
terminal() { # class title colour x y text
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=xterm -class %s\nStartupWMClass=%s\n' \
    "$2" "$1" "$1" >"$data/applications/org.example.$1.desktop"
  xterm -class "$1" -T "$2" -bg "$3" -fg '#eceff4' -fa 'DejaVu Sans Mono' -fs 11 -geometry "60x14+$4+$5" \
    -e sh -c "printf '%s\n' \"$6\"; exec sleep 1000000" >"$demo/logs/$1.log" 2>&1 &
  pids+=($!)
}
terminal DemoEditor "Editor" '#1f4e79' 60 60 "Editor: Ctrl+Alt+Super+Left puts me on the left half."
terminal DemoShell "Shell" '#375623' 420 240 "Shell: Ctrl+Alt+Super+Right puts me on the right half."
terminal DemoLog "Log" '#7b3f00' 780 420 "Log: Ctrl+Alt+Shift+Right puts me in the bottom right quarter."
for class in DemoEditor DemoShell DemoLog; do
  wait_for 10 xdotool search --onlyvisible --class "$class" >/dev/null 2>&1
done

# The demo's settings (the tour already seen, the SizeUp shortcuts) and one layout, "Demo Desk":
# the editor on the left two thirds, shell and log stacked on the right third.
cat >"$data/Panefit/settings.json" <<'EOF'
{"onboardingCompleted": true}
EOF
cat >"$data/Panefit/layouts.json" <<'EOF'
[{"id": "6F1D3C2A-8B4E-4F6A-9D2C-1A7B3E5C9D01", "name": "Demo Desk", "applyOnConnect": false,
  "created": "2026-01-01T00:00:00Z", "displays": [{"name": "screen", "width": 1600, "height": 900}],
  "panes": [
    {"id": "6F1D3C2A-8B4E-4F6A-9D2C-1A7B3E5C9D02", "display": 0, "rect": {"x": 0, "y": 0, "w": 0.6667, "h": 1},
     "app": {"bundleID": "org.example.DemoEditor", "name": "Editor"}, "launch": false},
    {"id": "6F1D3C2A-8B4E-4F6A-9D2C-1A7B3E5C9D03", "display": 0, "rect": {"x": 0.6667, "y": 0, "w": 0.3333, "h": 0.5},
     "app": {"bundleID": "org.example.DemoShell", "name": "Shell"}, "launch": false},
    {"id": "6F1D3C2A-8B4E-4F6A-9D2C-1A7B3E5C9D04", "display": 0, "rect": {"x": 0.6667, "y": 0.5, "w": 0.3333, "h": 0.5},
     "app": {"bundleID": "org.example.DemoLog", "name": "Log"}, "launch": false}]}]
EOF

diagnostics="$data/Panefit/diagnostics.jsonl"
has_line() { grep -qF "$1" "$diagnostics" 2>/dev/null; }
"$program" "$@" >"$demo/logs/panefit.log" 2>&1 &
panefit=$!
pids+=($panefit)
if ! wait_for 20 has_line '"kind":"launch","detail":"v'; then
  echo "demo: Panefit did not finish launching (see $demo/logs/panefit.log)" >&2
  exit 1
fi

shot() { import -window root "$shots/$1.png" 2>>"$demo/logs/import.log" || true; echo "  $1.png  $2"; }
# Focuses a terminal, presses a combination through XTest and waits for the move line.
press() { # class keys placement
  xdotool search --onlyvisible --class "$1" windowactivate --sync >/dev/null 2>&1 || true
  local before
  before=$(grep -c "\"kind\":\"move\"" "$diagnostics" 2>/dev/null || true)
  xdotool key --clearmodifiers "$2"
  wait_for 5 sh -c "[ \$(grep -c '\"kind\":\"move\"' '$diagnostics') -gt ${before:-0} ]" || true
  sleep 0.3 # the window manager redraws the frame
}

echo "Panefit is running on a demo desktop (X display $DISPLAY, pid $panefit). Screenshots in $shots:"
sleep 0.5
shot 1-start "three windows where they opened; Panefit's icon in the tray, bottom right"
press DemoEditor ctrl+alt+super+Left leftHalf
shot 2-left-half "Ctrl+Alt+Super+Left: the editor on the left half"
press DemoShell ctrl+alt+super+Right rightHalf
shot 3-right-half "Ctrl+Alt+Super+Right: the shell on the right half"
press DemoLog ctrl+alt+shift+Right bottomRight
shot 4-bottom-right "Ctrl+Alt+Shift+Right: the log in the bottom right quarter"
# A second panefit forwards the link to the running copy and ends.
"$program" 'panefit://layout/Demo%20Desk' >>"$demo/logs/panefit.log" 2>&1 || true
wait_for 15 has_line 'applied Demo Desk' || true
sleep 0.3
shot 5-layout "panefit://layout/Demo%20Desk: the layout \"Demo Desk\" puts all three in place"

cat <<EOF

What happened is in $data/Panefit/diagnostics.jsonl and activity.jsonl.
Send it links and options from another terminal (a second panefit forwards them and ends):
  export DISPLAY=$DISPLAY XDG_DATA_HOME=$XDG_DATA_HOME XDG_CONFIG_HOME=$XDG_CONFIG_HOME XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
  $program panefit://place/maximize
  xdotool key ctrl+alt+super+Down; import -window root /tmp/now.png
Stop: Ctrl+C here (ends Panefit, the windows and the X server; the folder $demo stays).
EOF
wait "$panefit" || true
