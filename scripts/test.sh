#!/bin/sh
# Builds and runs every test: the ordinary build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer (leak detection included), then the web
# page in headless Chromium, then the Debian package, then the fuzz targets for a bounded time.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

# The C++ follows the project's .clang-format.
find src tests tools fuzz bench \( -name '*.cpp' -o -name '*.hpp' \) -not -path '*/node_modules/*' -print0 |
  xargs -0 clang-format --dry-run --Werror

# A stage that runs no test fails: each build must hold unit, program and end-to-end tests,
# and ctest itself fails when it finds none.
run_suite() {
  for label in unit program e2e; do
    count=$(ctest --test-dir "$1" -N -L "^$label\$" | sed -n 's/^Total Tests: //p')
    if [ "${count:-0}" -eq 0 ]; then
      echo "$1: no $label tests were found" >&2
      exit 1
    fi
  done
  ctest --test-dir "$1" --no-tests=error --output-on-failure -j"$jobs"
}

# Every option is given, so whatever configured these folders before (the run command leaves
# the tests out of build/) the same suite is built.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DSANITIZE=OFF \
  -DFUZZ=OFF -DFIRST_FRAME_EXIT=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$jobs"
run_suite build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DSANITIZE=ON \
  -DFUZZ=OFF -DFIRST_FRAME_EXIT=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-sanitize
)

# The web page: built with emscripten, then tested in headless Chromium.
scripts/web.sh
tests/web/run.sh

# The Debian package: built (its unit and program tests run in the build), checked with
# lintian, installed into a scratch root and removed, and its file type, "Open with" and
# thumbnailer tried as a desktop finds them.
scripts/package.sh build-package
python3 tests/package/test_package.py --build-dir build-package

# Fuzz every reader for a bounded time: three minutes shared by the targets, half that on a
# small machine.
if [ "$jobs" -le 2 ]; then : "${FUZZ_TOTAL_SECONDS:=90}"; fi
FUZZ_TOTAL_SECONDS=${FUZZ_TOTAL_SECONDS:-180} scripts/fuzz.sh
echo "All tests passed."
