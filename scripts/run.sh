#!/bin/sh
# Builds the programs and opens pixnab on the sample picture the project makes.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh run
# Every option is given, so whatever configured build/ before (the test command, a hand-made
# build) this builds the same programs; the tests are left out only of what is built here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DSANITIZE=OFF \
  -DFUZZ=OFF -DFIRST_FRAME_EXIT=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/pixnab build/samples/sample.bmp
