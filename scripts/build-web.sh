#!/usr/bin/env bash
# Builds the web app: scripts/build-web.sh
# Installs what is missing (Emscripten and the tools that unpack and build Debian's source
# packages), builds every library from its Debian source package (scripts/web-libs.sh, cached
# by version in ~/.cache/lumapip-web), builds lumapip-web with the preset web, and lays out
# the page in build-web/play/: the module, the page's own files from web/, and a gzip copy
# of every file worth compressing, which the server sends to a browser that takes gzip.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
jobs=${JOBS:-6}

packages=(emscripten node-acorn dpkg-dev tcl build-essential cmake sqlite3 gettext
  fonts-comfortaa fonts-dejavu-core ca-certificates)
bash scripts/apt-install.sh build-web "${packages[@]}"
# Debian's emcc runs its JavaScript optimiser with node, which finds Debian's node-acorn here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

prefixes=$(JOBS=$jobs bash scripts/web-libs.sh build-web | paste -sd ';')
# A library built anew lives in a new prefix; CMake would keep finding the old one in its
# cache, so a change of prefixes configures afresh.
game=build-web/game
fresh=()
[ "$(cat "$game/library-prefixes" 2>/dev/null)" = "$prefixes" ] || fresh=(--fresh)
cmake --preset web "${fresh[@]}" -DCMAKE_PREFIX_PATH="$prefixes" >/dev/null
echo "$prefixes" >"$game/library-prefixes"
cmake --build --preset web -j "$jobs"

play=build-web/play
rm -rf "$play.new"
mkdir -p "$play.new"
cp "$game"/lumapip-web.{html,js,wasm,data,worker.js} "$play.new/"
mv "$play.new/lumapip-web.html" "$play.new/index.html"
cp web/manifest.webmanifest web/sw.js web/icon-*.png "$play.new/" 2>/dev/null || true
# The service worker's cache is named by the build, so a new build replaces the old copy.
version=$(cat "$play.new"/* | sha256sum | cut -c1-16)
[ -f "$play.new/sw.js" ] && sed -i "s/@LUMAPIP_BUILD@/$version/" "$play.new/sw.js"
for file in "$play.new"/*; do
  case "$file" in
    *.png) ;;
    *) gzip -9 -k -n "$file" ;;
  esac
done
rm -rf "$play"
mv "$play.new" "$play"
echo "build-web: the page is in $source_dir/$play (build $version)"
