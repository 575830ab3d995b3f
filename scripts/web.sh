#!/bin/sh
# Builds the web page (pixnab, rvxview and pixprep's conversions compiled to WebAssembly with
# Debian's emscripten) into build-web/site/. With --serve, then serves it on
# http://127.0.0.1:PORT/ (PORT from the environment, 8080 by default) until stopped.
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

out=build-web
site=$out/site
mkdir -p "$out/obj" "$out/generated" "$out/tools" "$site"
# Debian's em++ runs on the machine's node, which does not look in Debian's module folder.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# The text font, embedded as the native build embeds it.
font_psf=/usr/share/consolefonts/Uni2-VGA16.psf.gz
font_source=$out/generated/text_font_data.cpp
# The tool reads and writes through the base and files folders, so it is built with them.
if [ ! -f "$font_source" ] || [ "$font_psf" -nt "$font_source" ] || \
   [ -n "$(find tools/embed_font.cpp src/pc/code_page_437.hpp src/base src/files -newer "$font_source" | head -n 1)" ]; then
  c++ -std=c++20 -O2 -Isrc tools/embed_font.cpp src/base/*.cpp src/files/*.cpp -o "$out/tools/embed_font"
  gzip -dc "$font_psf" > "$out/generated/text_font.psf"
  "$out/tools/embed_font" "$out/generated/text_font.psf" "$font_source"
fi
# stb_image and stb_image_write for pixprep's decoding and PNG writing, from Debian's headers.
stb_source=$out/generated/stb_implementation.c
[ -f "$stb_source" ] || printf '%s\n' '#define STB_IMAGE_IMPLEMENTATION' '#include <stb_image.h>' \
  '#define STB_IMAGE_WRITE_IMPLEMENTATION' '#include <stb_image_write.h>' > "$stb_source"

version=$(sed -n 's/^project(pixnab VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
flags="-O2 -fexceptions -Isrc -I/usr/include/stb"
cxxflags="-std=c++20 -Wall -Wextra -Wpedantic -DPIXPREP_VERSION=\"$version\""
# The programs' code as the native build has it, less the native mains and the other hosts,
# and less pixprep's row-at-a-time JPEG and PNG readers (there is no libjpeg or libpng here).
sources=$(ls src/base/*.cpp src/pc/*.cpp src/pc/host/*.cpp src/files/*.cpp src/graphics/*.cpp src/mouse/*.cpp \
  src/pixnab/*.cpp src/rvxview/*.cpp src/pixprep/*.cpp src/pixprep/rendering/*.cpp src/web/*.cpp \
  | grep -v -e '/main\.cpp$' -e '/sdl_' -e '/headless_host\.cpp$' -e '/pixprep/jpeg_rows\.cpp$' -e '/pixprep/png_rows\.cpp$')
sources="$sources $font_source $stb_source"

# Compiles what is out of date (the source or any header it included changed), in parallel.
stale=""
for source in $sources; do
  object=$out/obj/$(echo "$source" | tr / _).o
  if [ ! -f "$object" ] || [ "$source" -nt "$object" ] || \
     [ -n "$(sed -e 's/^[^:]*://' -e 's/\\$//' "$object.d" 2>/dev/null | tr ' ' '\n' | grep . | \
             while read -r dep; do [ "$dep" -nt "$object" ] || [ ! -e "$dep" ] && echo "$dep"; done)" ]; then
    stale="$stale $source"
  fi
done
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
if [ -n "$stale" ]; then
  echo "Compiling$(echo "$stale" | wc -w | sed 's/^/ /') sources for the web page"
  export out flags cxxflags
  printf '%s\n' $stale | xargs -P "$jobs" -I{} sh -c '
    source={}; object=$out/obj/$(echo "$source" | tr / _).o
    case "$source" in
      *.c) exec emcc $flags -MMD -MF "$object.d" -c "$source" -o "$object" ;;
      *) exec em++ $flags $cxxflags -MMD -MF "$object.d" -c "$source" -o "$object" ;;
    esac'
fi

objects=""
for source in $sources; do objects="$objects $out/obj/$(echo "$source" | tr / _).o"; done
# Links the programs into $1/programs.js and programs.wasm, with the further flags given,
# keeping emcc's intermediate files in $1/emcc (the module as wasm-opt is given it among them).
# The names are left out of the module (the lists below name functions by index), so the
# only list is given even for the first link: with one, emcc lays the module out the same way.
link() {
  folder=$1; shift
  rm -rf "$folder/emcc"; mkdir -p "$folder/emcc"
  EMCC_DEBUG=1 EMCC_TEMP_DIR="$folder/emcc" em++ -O2 -fexceptions $objects -o "$folder/programs.js" \
    --js-library src/pc/host/web_browser.js -Wl,--strip-all \
    -sASYNCIFY -sASYNCIFY_IMPORTS='["pc_web_wait","pc_web_sleep"]' -sASYNCIFY_STACK_SIZE=65536 \
    -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sMODULARIZE -sEXPORT_NAME=createPrograms \
    -sEXPORTED_FUNCTIONS='["_web_pixnab","_web_rvxview","_web_picture_to_bmp","_web_clip_to_png","_malloc","_free"]' \
    -sEXPORTED_RUNTIME_METHODS='["FS","ccall","stringToUTF8","lengthBytesUTF8"]' \
    --no-entry "$@" > "$folder/emcc.log" 2>&1 || { cat "$folder/emcc.log" >&2; exit 1; }
}
# Asyncify instruments only the functions that can reach a sleep: a first link shows the
# module, scripts/asyncify_only.py follows its calls (indirect ones by signature) to list
# them, and the second link uses that list. Left to itself Asyncify would instrument nearly
# every function, which makes the module larger and every call in it slower.
probe=$out/link-probe
mkdir -p "$probe"
echo 'no_function_is_named_so' > "$probe/none.txt"
link "$probe" -sASYNCIFY_ONLY=@"$probe/none.txt"
wasm-dis "$probe/emcc/emscripten_temp/emcc-2-post_finalize.wasm" -o "$probe/module.wat"
# The sleeping imports: the host's two, and those of emcc's own list the programs import.
python3 scripts/asyncify_only.py "$probe/module.wat" "$out/asyncify-only.txt" pc_web_wait pc_web_sleep emscripten_sleep fd_sync
link "$out/final" -sASYNCIFY_ONLY=@"$out/asyncify-only.txt"
# The list holds for the module it was made from only.
if ! cmp -s "$probe/emcc/emscripten_temp/emcc-2-post_finalize.wasm" "$out/final/emcc/emscripten_temp/emcc-2-post_finalize.wasm"; then
  echo "the second link laid the module out differently from the first: the Asyncify list does not fit it" >&2
  exit 1
fi
cp "$out/final/programs.js" "$out/final/programs.wasm" "$site/"
cp web/index.html web/page.js "$site/"
echo "The page is in $site/"

if [ "$serve" = yes ]; then
  port=${PORT:-8080}
  echo "Serving it on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi
