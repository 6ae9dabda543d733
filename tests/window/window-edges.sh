#!/usr/bin/env bash
# The window on a bare X server (Xvfb, no window manager): its first size fits a small screen;
# F11 covers the whole screen with the picture centred and whole (letterbox bars above and below,
# none of it cut), and F11 again gives the window back. Skipped (77) without Xvfb, xdotool,
# xwininfo or ffmpeg's screen grab.
#   window-edges.sh GAME [SHOTS_DIR]   (SHOTS_DIR keeps the screenshots)
set -euo pipefail
game=$1 shots=${2:-}
for tool in Xvfb xdotool xwininfo ffmpeg; do
  command -v "$tool" >/dev/null || { echo "window-edges: $tool is missing" >&2; exit 77; }
done
dir=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

# start_x W H: an X server of its own; sets $display
start_x() {
  exec 5> >(cat >"$dir/display")
  Xvfb -displayfd 5 -screen 0 "${1}x${2}x24" -nolisten tcp 2>/dev/null &
  pids+=($!)
  exec 5>&-
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
  display=":$(tr -d '\n' <"$dir/display")"
  rm -f "$dir/display"
}
# start_game: the game on $display; waits for its window, sets $window
start_game() {
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" --data-dir "$dir/data-$display" >"$dir/log" 2>&1 &
  pids+=($!)
  window=""
  for _ in $(seq 600); do # up to 30 s: a first start on a busy machine makes its pictures first
    window=$(DISPLAY=$display xdotool search --name '^Chilly Pops$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { cat "$dir/log" >&2; echo "window-edges: no window" >&2; exit 1; }
  sleep 2 # its first frames
}
geometry() { DISPLAY=$display xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'; }
# lit_in_row Y W H: how many pixels of screen row Y are not black
lit_in_row() {
  DISPLAY=$display ffmpeg -nostdin -hide_banner -loglevel error -f x11grab -video_size "${2}x${3}" -i "$display" -frames:v 1 \
    -vf "crop=$2:1:0:$1,format=gray" -f rawvideo - | od -An -v -tu1 | tr -s ' ' '\n' | awk '$1 > 8 { n++ } END { print n + 0 }'
}
shot() { [ -z "$shots" ] || { mkdir -p "$shots"; DISPLAY=$display ffmpeg -nostdin -hide_banner -loglevel error -f x11grab -video_size "$2" -i "$display" -frames:v 1 -y "$shots/$1.png"; }; }
fail() { echo "window-edges: $*" >&2; exit 1; }
# settled WANT: waits up to 15 s (a busy machine) for the window's geometry to become WANT
settled() { for _ in $(seq 150); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done; return 1; }

# A 720-px screen: the window fits, title bar room kept, in the picture's shape.
start_x 1280 720
start_game
g=$(geometry)
shot first-size-720 1280x720
[ "${g%%+*}" = "1204x680" ] || fail "first window on a 1280x720 screen is $g, not 1204x680"

# An 800-px screen: F11 covers it, the picture centred and whole.
start_x 1280 800
start_game
[ "$(geometry)" = "1280x723+0+38" ] || fail "first window on a 1280x800 screen is $(geometry)"
DISPLAY=$display xdotool windowfocus --sync "$window" key F11
settled "1280x800+0+0" || fail "F11 left the window at $(geometry), not over the whole screen"
sleep 1.5 # the picture drawn at the new size
shot fullscreen-800 1280x800
# The 85:48 picture is 1280x723 in it: bars of 38 px above and below, the picture between.
for row in 10 790; do [ "$(lit_in_row $row 1280 800)" -eq 0 ] || fail "row $row should be a letterbox bar"; done
for row in 45 755; do [ "$(lit_in_row $row 1280 800)" -gt 600 ] || fail "row $row should be the picture (it is cut or shifted)"; done
DISPLAY=$display xdotool key F11
settled "1280x723+0+38" || fail "F11 again left the window at $(geometry)"
echo "window-edges: first size fitted, fullscreen centred and whole, and back"
