#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, address and UB sanitizers) in
# build-fuzz and runs each in turn for the given number of seconds.
#   scripts/fuzz.sh [seconds] [name...]    default 60 s each, every target
# Names: layouts settings activity_log diagnostics_log fractions links release_notes appcast x11_text.
# Each run starts from the seeds in tests/fuzz/corpus/<name> (only read) and keeps what it learns
# in build-fuzz/corpus/<name>. An input that fails is written to build-fuzz/crashes/<name>/ and
# the script stops; once the fault is mended, add that input to the seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(layouts settings activity_log diagnostics_log fractions links release_notes appcast x11_text)

scripts/deps.sh fuzz

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPANEFIT_FUZZ=ON -DPANEFIT_BUILD_TESTS=OFF -DPANEFIT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${names[@]/#/fuzz_}"

for name in "${names[@]}"; do
  mkdir -p "$build/corpus/$name" "$build/crashes/$name"
  echo "== fuzz_$name for $seconds s"
  "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$name/" "$build/corpus/$name" "tests/fuzz/corpus/$name"
done
