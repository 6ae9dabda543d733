#!/usr/bin/env bash
# The browser's store is told after every settings write, with the file whole: a walkthrough that
# changes settings, run on the browser build, whose store hook notes what the settings file held
# at each call and at the end. The store must have been told, never of a missing file, and last
# of the settings as the game left them (a tab closed then loses nothing).
#   keep-settings.sh WEB_GAME WALK CONTENT
set -euo pipefail
game=$1 walk=$2 content=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
CHILLY_KEEP_NOTE="$work/note" "$here/../walkthroughs/run-walk.sh" "$game" "$walk" 60 --content "$content" \
  >"$work/out.txt" 2>&1 || { cat "$work/out.txt"; exit 1; }
# The note's blocks: a "kept" or "end" line, the file's lines, "--".
block() { awk -v want="$1" '$0 == "--" { if (kind == want) last = text; kind = ""; next }
  kind == "" { kind = $0; text = ""; next } { text = text $0 "\n" } END { printf "%s", last }' "$work/note"; }
calls=$(grep -c '^kept$' "$work/note" 2>/dev/null || true)
[ "${calls:-0}" -gt 0 ] || { echo "the settings were written but the store was never told"; exit 1; }
if grep -A1 '^kept$' "$work/note" | grep -q '^(missing)$'; then
  echo "the store was told before the settings file was there"; exit 1
fi
if [ "$(block kept)" != "$(block end)" ]; then
  echo "the store was last told of settings other than those the game ended with:"
  block kept
  echo "at the end:"
  block end
  exit 1
fi
echo "the store was told $calls times, last of the settings the game ended with"
