#!/bin/sh
# Builds the Debian package, pixnab_VERSION_ARCH.deb, into build-package/ (or the folder given),
# from a copy of the source there: dpkg-buildpackage writes beside the source folder and into
# it, and neither the checkout nor its parent is touched. The unit and program tests run in
# the build (DEB_BUILD_OPTIONS=nocheck leaves them out); the end-to-end tests do not.
# Usage: scripts/package.sh [OUTPUT_DIR]; prints the package's path last.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh package
out=$(realpath -m "${1:-build-package}")
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

rm -rf "$out"
mkdir -p "$out/pixnab-$version"
# The files of the checkout (committed or not, but not ignored), or every file of an unpacked
# source that is no checkout, build folders aside.
src="$out/pixnab-$version"
if git rev-parse --show-toplevel >/dev/null 2>&1; then
  # A file deleted in the working tree but not yet in the index is no part of it.
  git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && cp --parents -- "$f" "$0"; done; :' "$src"
else
  tar --exclude='./build*' --exclude='./tests/web/node_modules' -cf - . | tar -C "$src" -xf -
fi

# Four jobs at most: the machine is shared.
: "${DEB_BUILD_OPTIONS:=parallel=4}"
export DEB_BUILD_OPTIONS
(cd "$src" && dpkg-buildpackage -b -us -uc ${DEB_BUILD_PROFILES:+-P"$DEB_BUILD_PROFILES"} >"$out/build.log" 2>&1) || {
  tail -n 60 "$out/build.log" >&2
  echo "package.sh: the package build failed; its whole log is $out/build.log" >&2
  exit 1
}
echo "$out/pixnab_${version}_${arch}.deb"
