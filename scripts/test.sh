#!/bin/sh
# Builds and runs every test: the ordinary build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (leak detection included), then the web
# page in headless Chromium, then the fuzz targets for a bounded time.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The web page: built with emscripten, then tested in headless Chromium.
scripts/web.sh
tests/web/run.sh

# Fuzz every reader for a bounded time: about a minute each, less on a small machine.
if [ "$jobs" -le 2 ]; then : "${FUZZ_SECONDS:=30}"; fi
FUZZ_SECONDS=${FUZZ_SECONDS:-60} scripts/fuzz.sh
echo "All tests passed."
