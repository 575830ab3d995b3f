#!/bin/sh
# Builds the programs and opens pixnab on the sample picture the project makes.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/pixnab build/samples/sample.bmp
