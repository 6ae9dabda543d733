#!/bin/sh
# The game started on paths that cannot be read (a loop of links, a name longer than the system
# allows, a named pipe, a folder) and with a symlink loop as its window icon: each start says so
# in one line naming the path and ends with 1, or goes on, never crashing or waiting for ever.
# Usage: odd-paths.sh GAME CONTENT
set -u
game=$1 content=$2
dir=${TMPDIR:-/tmp}/cp-odd-paths-$$
rm -rf "$dir" && mkdir -p "$dir" || exit 1
trap 'rm -rf "$dir"' EXIT
printf 'wait 1\n' >"$dir/walk.txt"
ln -s loop.json "$dir/loop.json"
mkfifo "$dir/pipe.json"
mkdir "$dir/folder.json"
long=$dir/$(printf '%0300d' 0).json
deep=$dir/$(printf 'abcdefghij/%.0s' $(seq 500))scene.json # longer than any path may be
failed=0

# expect CODE TEXT -- game arguments: the run ends with CODE within 20 s and one line has TEXT.
expect() {
    code=$1 text=$2
    shift 3
    timeout 20 "$game" --headless --script "$dir/walk.txt" --data-dir "$dir/data" --content "$content" "$@" >"$dir/out" 2>&1
    rc=$?
    lines=$(grep -c -F -- "$text" "$dir/out")
    if [ "$rc" -ne "$code" ] || [ "$lines" -ne 1 ]; then
        echo "FAILED: $* ended with $rc (want $code), $lines lines with \"$text\" (want 1):"
        head -c 2000 "$dir/out"
        failed=1
    fi
}

expect 1 "Too many levels of symbolic links" -- --scene-file "$dir/loop.json"
expect 1 "File name too long" -- --scene-file "$long"
expect 1 "File name too long" -- --scene-file "$deep"
expect 1 "not a regular file: a named pipe" -- --scene-file "$dir/pipe.json"
expect 1 "it is a folder" -- --scene-file "$dir/folder.json"
expect 1 "Too many levels of symbolic links" -- --scene-file "$dir/loop.json" --script "$dir/loop.json"

# A window start (off-screen drivers) with a loop of links as its icon: said, and the first frame
# is shown.
cp -r "$content" "$dir/content"
rm -f "$dir/content/icon.svg"
ln -s icon.svg "$dir/content/icon.svg"
window() {
    text=$1
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy CHILLY_RASTER_CACHE="$dir/cache" timeout 30 "$game" --content "$dir/content" \
        --data-dir "$dir/data" --first-frame >"$dir/out" 2>&1
    rc=$?
    lines=$(grep -c -F -- "$text" "$dir/out")
    if [ "$rc" -ne 0 ] || [ "$lines" -ne 1 ] || ! grep -q "first frame presented" "$dir/out"; then
        echo "FAILED: a window start ended with $rc (want 0), $lines lines with \"$text\" (want 1):"
        head -c 2000 "$dir/out"
        failed=1
    fi
}
window "icon.svg cannot be read (Too many levels of symbolic links)"
exit $failed
