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
if ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300; then
  exit 0
fi

# The end-to-end tests drive real window managers and other programs' windows, which now and then
# act on their own (a GTK client resizes itself after a move was confirmed). An end-to-end test
# that failed gets one more run on its own, and is named so the failure is not lost; any other
# failed test, or a second failure, fails the run.
failed=$(sed -n 's/^[0-9]*:\([^ ]*\).*/\1/p' "$build/Testing/Temporary/LastTestsFailed.log")
e2e=$(ctest --test-dir "$build" -N -L e2e | sed -n 's/^ *Test *#[0-9]*: \([^ ]*\).*/\1/p')
for name in $failed; do
  if ! grep -qxF "$name" <<<"$e2e"; then
    exit 1
  fi
done
echo "End-to-end tests that failed once, run again on their own:" $failed
ctest --test-dir "$build" --output-on-failure --timeout 300 --rerun-failed
