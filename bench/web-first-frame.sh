#!/usr/bin/env bash
# The page's start against a bare SDL2 program built the same way (bench/bare/bare_first_frame.cpp,
# the same SDL library, -O3, software drawing as the page draws), each loaded by headless Chromium
# from a server of its own, in turns: from the navigation to "first frame presented" on the
# console, a first visit (a fresh profile) and a later one (a reload: the offline worker's files,
# the kept rasters). Prints each and the median of the paired ratios.
#   bench/web-first-frame.sh [TURNS]     (after ./run.sh web or ./run.sh test; build-web/ built)
set -euo pipefail
cd "$(dirname "$0")/.."
turns=${1:-7}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
libs=$(tools/web/libs.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/game" "$work/bare"
# The game, told to stop after its first frame (--first-frame), as the desktop's start-up bench.
cp build-web/page/* "$work/game/"
sed -i 's|arguments: \[\],|arguments: ["--first-frame"],|' "$work/game/page.js"
grep -q -- '--first-frame' "$work/game/page.js"
em++ -O3 -std=c++20 -I"$libs/include/SDL2" bench/bare/bare_first_frame.cpp "$libs/lib/libSDL2.a" \
  -s ENVIRONMENT=web -s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE='["$autoResumeAudioContext","$dynCall"]' \
  -o "$work/bare/bare.js"
cat >"$work/bare/index.html" <<'HTML'
<!doctype html><html><body style="margin:0"><canvas id="canvas"></canvas>
<script>var Module = { canvas: document.getElementById("canvas"), arguments: ["--software"],
  print: (t) => console.log(t), printErr: (t) => console.warn(t) };</script>
<script src="bare.js" async></script></body></html>
HTML
node --experimental-websocket bench/web-first-frame.mjs "$work/game" "$work/bare" "$turns"
