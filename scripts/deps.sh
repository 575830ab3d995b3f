#!/bin/sh
# Installs the Debian packages a task needs, or, when not root, prints the apt-get line and
# stops. Usage: scripts/deps.sh run|test|web|quality|package
set -eu
# pixprep's picture readers and PNG writer: the field's own libraries.
pictures="libjpeg-dev libpng-dev libgif-dev libwebp-dev libtiff-dev"
# The web page's build (CMake through emcmake; its scripts in Python; wasm-dis and wasm-opt for
# the Asyncify list; esbuild bundles the script of the one-file page), and its tests in
# headless Chromium and Firefox ESR (puppeteer-core and ESLint from npm) with pictures of every kind the
# browser shows made at test time. The page has none of the picture
# libraries: the browser decodes pictures, pixprep's own readers BMP and PNM, and stb_image_write
# writes its PNGs.
web="emscripten node-acorn binaryen cmake python3 esbuild"
web_test="$web chromium firefox-esr imagemagick webp libavif-bin"
# The Debian package's build (scripts/package.sh: debhelper and the build dependencies of
# debian/control), and what its checks run: lintian, GNOME's thumbnailer sandbox (bwrap), the
# file type as desktops look it up (xdg-mime, gio), the AppStream validator; zenity is the file
# chooser of the desktop entries started with no file.
build_deps="build-essential cmake pkg-config libsdl2-dev libx11-dev libxext-dev console-setup-linux $pictures"
package="$build_deps libgtest-dev debhelper lintian"
package_test="$package bubblewrap xdg-utils libglib2.0-bin shared-mime-info appstream desktop-file-utils zenity"
case "${1:-}" in
  run)  packages="$build_deps" ;;
  test) packages="$build_deps desktop-file-utils man-db libgtest-dev python3 xvfb xauth xdotool x11-apps imagemagick netpbm xfonts-base clang clang-format libclang-rt-14-dev $web_test $package_test"
    # The machine's own Node.js may bring npm; otherwise Debian's.
    command -v npm >/dev/null 2>&1 || packages="$packages npm" ;;
  package) packages="$package" ;;
  web) packages="build-essential console-setup-linux libstb-dev $web"
    # npm installs the page's own libraries (src/host/web/npm).
    command -v npm >/dev/null 2>&1 || packages="$packages npm" ;;
  # bench/quality.py: the peers, the measures (numpy for FLIP, butteraugli), a C++ compiler
  # for its own peer, and the pictures it measures on (wallpapers, logos, the font it draws
  # lettering with).
  quality) packages="python3 python3-numpy imagemagick netpbm butteraugli g++ mate-backgrounds desktop-base fonts-dejavu-core" ;;
  *) echo "usage: $0 run|test|web|quality|package" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
line="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo $line" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
$line
