#!/usr/bin/env bash
# Runs one walkthrough in a fresh data folder: run-walk.sh PROGRAM FILE FPS [more options]
# A walkthrough may start with lines that set it up:
#   # options: --scene 2 --product 1     passed to the program
#   # settings: Concent=1 ConsentSet=1   stored before the game starts
set -euo pipefail
program=$1 file=$2 fps=$3
shift 3
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
opts=$(sed -n 's/^# options: *//p' "$file" | head -n 1)
settings=$(sed -n 's/^# settings: *//p' "$file" | head -n 1)
if [ -n "$settings" ]; then
  {
    echo "{"
    first=1
    for kv in $settings; do
      [ $first -eq 1 ] || echo ","
      printf '  "%s": %s' "${kv%%=*}" "${kv#*=}"
      first=0
    done
    echo
    echo "}"
  } >"$data/settings.json"
fi
# Not exec: the folder is removed when the game has ended.
# shellcheck disable=SC2086
"$program" --headless --script "$file" --fps "$fps" --data-dir "$data" $opts "$@"
