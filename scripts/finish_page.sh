#!/bin/sh
# Makes a built site (the programs and the page's own files copied into SITE) the page that
# keeps and travels: the icon in the sizes the manifest names (from ICON_THEME, an icon theme
# folder tools/make_icon drew), fflate's zip writer from the page's lockfile (installed with
# npm in WORK/npm), the service worker's list of this build's files, and the whole page in
# one file, ONE_FILE. Whatever built the site, this comes after it, each time.
# Usage: scripts/finish_page.sh ICON_THEME SITE WORK ONE_FILE
set -eu
[ $# -eq 4 ] || { echo "usage: $0 ICON_THEME SITE WORK ONE_FILE" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
icons=$1 site=$(cd "$2" && pwd) work=$3 one_file=$4

cp "$icons/192x192/apps/pixnab.png" "$site/icon-192.png"
cp "$icons/512x512/apps/pixnab.png" "$site/icon-512.png"
cp "$icons/scalable/apps/pixnab.svg" "$site/icon.svg"
# Of each library only what the page uses.
npm_dir=$work/npm
if [ ! -f "$npm_dir/node_modules/.package-lock.json" ] || \
   ! cmp -s "$root/src/host/web/npm/package-lock.json" "$npm_dir/package-lock.json"; then
  mkdir -p "$npm_dir"
  cp "$root/src/host/web/npm/package.json" "$root/src/host/web/npm/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
(cd "$npm_dir" && echo "export { zipSync } from 'fflate';" | \
  esbuild --bundle --format=esm --minify --log-level=warning --outfile="$site/fflate.js")
python3 "$root/tools/page_offline.py" "$site"
python3 "$root/tools/page_one_file.py" "$site" "$one_file"
