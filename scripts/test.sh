#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build) and runs every test.
#   scripts/test.sh              the unit and end-to-end tests
#   PANEFIT_SANITIZE=1 scripts/test.sh   the same under the address and UB sanitizers
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test

build=${PANEFIT_BUILD_DIR:-build}
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${CI:-}" = "true" ]; then flags+=(-DPANEFIT_WERROR=ON); fi
if [ "${PANEFIT_SANITIZE:-0}" = "1" ]; then
  build=${PANEFIT_BUILD_DIR:-build-sanitize}
  flags+=(-DPANEFIT_SANITIZE=ON)
fi

cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
