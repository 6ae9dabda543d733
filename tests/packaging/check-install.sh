#!/usr/bin/env bash
# Installs the build into a fresh DESTDIR and checks what a desktop sees of the game there:
#   check-install.sh BUILD_DIR APP_ID "ICON SIZES"
# the AppStream metainfo validates, the launcher entry validates and names the app id as its
# icon, every hicolor icon is a PNG of its size, and the installed game starts from the
# installed content.
set -euo pipefail
build=$1 app=$2 sizes=$3
[ -n "$app" ] && [ -n "$sizes" ] || { echo "usage: check-install.sh BUILD_DIR APP_ID \"ICON SIZES\"" >&2; exit 2; }
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

DESTDIR=$dest "${CMAKE:-cmake}" --install "$build" --prefix /usr >"$dest/install.log" || { cat "$dest/install.log"; fail "cmake --install"; }
share=$dest/usr/share

metainfo=$share/metainfo/$app.metainfo.xml
[ -f "$metainfo" ] || fail "no $metainfo"
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<id>$app</id>" "$metainfo" || fail "the metainfo's id is not $app"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $app.desktop"
grep -q '<content_rating type="oars-1.1">' "$metainfo" || fail "the metainfo has no OARS content rating"
grep -q 'id="money-advertising">' "$metainfo" || fail "the content rating does not mention the adverts"

desktop=$share/applications/$app.desktop
[ -f "$desktop" ] || fail "no $desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
fi
grep -qx "Icon=$app" "$desktop" || fail "the launcher's icon is not $app: $(grep '^Icon=' "$desktop")"
exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$dest/usr/bin/$exe" ] || fail "the launcher runs $exe, which is not installed in bin/"

# A PNG's width and height are the two big-endian words after its IHDR chunk type.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in $sizes; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$app.png
  [ -f "$icon" ] || fail "no $icon"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "$icon is not a PNG"
  got=$(png_size "$icon")
  [ "$got" = "${size}x${size}" ] || fail "$icon is $got"
done
svg=$share/icons/hicolor/scalable/apps/$app.svg
[ -f "$svg" ] || fail "no $svg"
grep -q "<svg" "$svg" || fail "$svg is not an SVG"

# The content is installed whole, and the installed game starts with it.
src=$(cd "$(dirname "$0")/../.." && pwd)/content
installed=$share/chillypops/content
diff -r -q "$src" "$installed" -x icon.svg || fail "the installed content differs from $src"
[ -f "$installed/icon.svg" ] || fail "no window icon beside the installed content"
env -u CHILLY_CONTENT CHILLY_RASTER_CACHE=off "$dest/usr/bin/chillypops" --data-dir "$dest/data" \
  --screenshot "$dest/menu.png" --at 0.5 >"$dest/run.log" 2>&1 || { cat "$dest/run.log"; fail "the installed game did not start"; }
[ "$(png_size "$dest/menu.png")" = "1280x723" ] || fail "the installed game's picture is $(png_size "$dest/menu.png")"
echo "installed into $dest/usr: metainfo, launcher, icons ($sizes, scalable) and the game are in place"
