#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build) and runs Panefit on the user's X11 display,
# or on a virtual demo desktop (Xvfb with openbox) when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"

echo "Panefit's window engine is built and tested by scripts/test.sh."
echo "The program itself (tray menu, hot keys, settings) arrives with the application shell."
