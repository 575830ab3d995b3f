#!/bin/sh
# Builds the web page (pixnab, rvxview and pixprep's conversions compiled to WebAssembly with
# Debian's emscripten, from the same CMake files as the native build) into build-web/site/.
# With --serve, then serves it on http://127.0.0.1:PORT/ (PORT from the environment, 8080 by
# default) until stopped.
# Usage: scripts/web.sh [--serve]
set -eu
cd "$(dirname "$0")/.."
serve=no
case "${1:-}" in
  "") ;;
  --serve) serve=yes ;;
  *) echo "usage: $0 [--serve]" >&2; exit 2 ;;
esac
scripts/deps.sh web

# Debian's emcmake and em++ run on the machine's node, which does not look in Debian's module
# folder.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
emcmake cmake -S . -B build-web >/dev/null
cmake --build build-web -j"$jobs"
echo "The page is in build-web/site/"

if [ "$serve" = yes ]; then
  port=${PORT:-8080}
  echo "Serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"
fi
