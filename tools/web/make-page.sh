#!/usr/bin/env bash
# Puts the page together in the build's page folder, beside the game's files there:
#   make-page.sh PAGE_FOLDER SHELL_FOLDER ICON_SVG
# The offline worker gets the list of every file and a store name made from their contents, so a
# new build replaces the old one and an unchanged build keeps what the browser has.
set -euo pipefail
page=$1 shell=$2 icon=$3
cp "$shell/index.html" "$shell/manifest.webmanifest" "$page/"
cp "$icon" "$page/icon.svg"
cd "$page"
# The page knows which languages have a font package of their own (fonts-CODE.js).
fonts=$(find . -maxdepth 1 -name 'fonts-*.js' -printf '%P\n' | sed 's/^fonts-//; s/\.js$//' | LC_ALL=C sort | paste -sd' ')
sed -e "s|@FONTS@|$fonts|" "$shell/page.js" >page.js
files=$(find . -maxdepth 1 -type f ! -name sw.js ! -name '.*' -printf '%P\n' | LC_ALL=C sort)
version=$(for f in $files; do sha256sum "$f"; done | sha256sum | cut -c1-16)
# The languages' voices and fonts are kept when the page asks for them (sw.js), not all at the install.
list=$(printf '"./"'; for f in $files; do case $f in voices-*|fonts-*) ;; *) printf ', "%s"' "$f" ;; esac; done)
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|$list|" "$shell/sw.js" >sw.js.new
mv sw.js.new sw.js
