#!/usr/bin/env bash
# The browser build draws what the desktop build draws: one scene, a few seconds in, taken
# off-screen by both and compared (PSNR over red, green, blue and alpha, measured by ffmpeg). The
# two differ only by rounding (another maths library, another PNG writer): far above the limit.
#   same-pictures.sh DESKTOP_GAME WEB_GAME CONTENT SCENE [SECONDS]
# Skipped (77) without a desktop build to compare with, or without ffmpeg.
set -euo pipefail
desktop=$1 web=$2 content=$3 scene=$4 at=${5:-2}
limit=45 # dB
[ -x "$desktop" ] || { echo "no desktop build at $desktop: nothing to compare with"; exit 77; }
command -v ffmpeg >/dev/null || { echo "no ffmpeg to compare pictures with"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shot() { # shot PROGRAM NAME
  mkdir "$work/$2"
  CHILLY_RASTER_CACHE=off "$1" --screenshot "$work/$2.png" --scene "$scene" --at "$at" --data-dir "$work/$2" \
    --content "$content" >"$work/$2.txt" 2>&1 || { cat "$work/$2.txt"; exit 1; }
}
shot "$desktop" desktop
shot "$web" web
psnr=$(ffmpeg -hide_banner -i "$work/desktop.png" -i "$work/web.png" -lavfi psnr -f null - 2>&1 |
       sed -n 's/.*PSNR.* average:\([0-9.a-z]*\).*/\1/p' | tail -n 1)
[ -n "$psnr" ] || { echo "ffmpeg could not compare the pictures"; exit 1; }
echo "scene $scene at ${at} s: PSNR $psnr dB (at least $limit)"
[ "$psnr" = inf ] || awk -v p="$psnr" -v l="$limit" 'BEGIN { exit !(p >= l) }'
