#!/usr/bin/env bash
# The browser build plays the same game as the desktop: the random player with one seed, every
# press, drag and scene traced, must do exactly the same in both (same numbers from the same seed,
# the same frames, the same outcomes).
#   same-game.sh DESKTOP_GAME WEB_GAME CONTENT SEED EVENTS
# Skipped (77) when there is no desktop build to compare with.
set -euo pipefail
desktop=$1 web=$2 content=$3 seed=$4 events=$5
[ -x "$desktop" ] || { echo "no desktop build at $desktop: nothing to compare with"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/desktop" "$work/web"
run() { "$1" --monkey "$seed" --events "$events" --trace --data-dir "$work/$2" --content "$content" \
          2>&1 | sed "s|$work/$2|DATA|g" >"$work/$2.txt" || true; }
run "$desktop" desktop
run "$web" web
if ! diff -u "$work/desktop.txt" "$work/web.txt" >"$work/diff.txt"; then
  echo "the browser build played seed $seed differently from the desktop build:"
  head -n 40 "$work/diff.txt"
  exit 1
fi
tail -n 1 "$work/web.txt"
