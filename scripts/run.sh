#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build) and runs Panefit on the user's X11 display,
# or on a virtual demo desktop (Xvfb with openbox) when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
scripts/register-desktop-entry.sh build

echo "Built: the window engine, the stores, the application model and the X11 backend."
echo "scripts/test.sh runs them, on the simulated desktop and end to end on private X servers."
echo "The program itself (tray menu, hot keys, settings window) arrives with the application shell;"
echo "from then on this command starts it on your X11 display, or on a virtual demo desktop."
