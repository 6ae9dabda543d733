#!/usr/bin/env bash
# Builds SDL2, SDL2_image, SDL2_ttf (with freetype and harfbuzz, as the desktop has it) and SDL2_mixer as static WebAssembly libraries
# from Debian's own source packages, once: they go to a folder in the home folder named after the
# versions of emscripten and of each source package (and of this script), and a folder that is
# already there is used as it is. Prints that folder, the CMake prefix for the browser build.
#   tools/web/libs.sh            build what is missing, print the folder
#   tools/web/libs.sh --key      print the folder only (nothing is built)
# Needs emscripten, dpkg-dev and the desktop's -dev packages installed (their versions name the
# sources); ./run.sh web and ./run.sh test install them first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The source packages, named by a binary package of each that the desktop build installs.
SOURCES=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfreetype-dev libharfbuzz-dev)

version_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }

key() {
  local parts=() p
  parts+=("$(version_of emscripten)")
  for p in "${SOURCES[@]}"; do parts+=("$(version_of "$p")"); done
  # A change to how they are built makes a new folder as well.
  parts+=("recipe-$(sha256sum "$here/libs.sh" | cut -c1-12)")
  printf '%s\n' "${parts[@]}" | sed 's/[^A-Za-z0-9.+=_-]/_/g' | paste -sd'+' | sha256sum | cut -c1-16
}

cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/chillypops/web-libs
prefix="$cache_root/$(key)"
if [ "${1:-}" = "--key" ]; then echo "$prefix"; exit 0; fi
# Folders of other versions that no build has used for 30 days are removed (about 6 MB each); a
# folder in use is marked each time it is asked for.
prune() {
  local d
  for d in "$cache_root"/*/; do
    d=${d%/}
    [ "$d" = "$prefix" ] || [ ! -d "$d" ] && continue
    if [ -z "$(find "$d" -maxdepth 1 -name .used -mtime -30 2>/dev/null)" ] &&
       [ -z "$(find "$d" -maxdepth 0 -mtime -30 2>/dev/null)" ]; then
      rm -rf -- "$d"
    fi
  done
}
if [ -f "$prefix/.complete" ]; then touch "$prefix/.used"; prune; echo "$prefix"; exit 0; fi

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} # emcc's JavaScript tools need acorn from there
jobs=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d "${TMPDIR:-/tmp}/chillypops-web-libs.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Building the SDL libraries for the browser once, into $prefix" >&2

# The sources, through a deb-src list of its own naming the same archives as the machine's deb
# lines, with its own package lists: the machine's apt set-up is not touched and nothing is left.
apt_dir="$work/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -n '/^Types:/s/\bdeb\b/deb-src/;p' "$f" >"$apt_dir/parts/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/parts/sources.list"
fi
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root -q)
apt-get "${apt_opts[@]}" update >&2
wanted=()
for p in "${SOURCES[@]}"; do wanted+=("$(version_of "$p")"); done
(cd "$work" && apt-get "${apt_opts[@]}" source "${wanted[@]}" >&2)
src() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

# Installed in place (the libraries' CMake files keep the path); only a finished folder is marked so.
stage="$prefix"
rm -rf "$stage"
mkdir -p "$stage"
common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage"
        -DCMAKE_FIND_ROOT_PATH="$stage" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
        -DCMAKE_C_FLAGS="-O2")
lib() { # lib NAME SOURCE [cmake options...]
  local name=$1 dir=$2; shift 2
  echo "== $name" >&2
  emcmake cmake -S "$dir" -B "$work/build-$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j"$jobs" >>"$work/$name.log" 2>&1 || { tail -n 60 "$work/$name.log" >&2; exit 1; }
  cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 || { tail -n 30 "$work/$name.log" >&2; exit 1; }
}

# No threads: the page runs on any static host, which cannot give it SharedArrayBuffer. SDL's
# own text conversions (UTF-8, UTF-16, UTF-32, Latin-1), not the C library's iconv, whose tables
# of East Asian encodings (none of which the game meets) were a sixth of the module's download.
lib SDL2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
  -DSDL_SYSTEM_ICONV=OFF
# Only the font drivers and the renderer the game's fonts need (TrueType and OpenType's CFF
# outlines, drawn smooth, hinted by FreeType's own hinters): the others (Type 1, CID, PFR, Windows,
# PCF, BDF fonts, the monochrome, SDF and SVG renderers, the table validators) are never linked.
cat >"$(src freetype)/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
lib freetype "$(src freetype)" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# Text shaped by harfbuzz, as Debian's SDL2_ttf does: the same letters in the same places. Only
# what shaping with an outline font needs, made small (the page's download).
lib harfbuzz "$(src harfbuzz)" -DCMAKE_CXX_FLAGS_RELEASE="-Os -DNDEBUG -DHB_LEAN -DHB_MINI" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
  -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF
lib SDL2_ttf "$(src libsdl2-ttf)" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON
# PNG and SVG only, read by stb_image and nanosvg, written by miniz: no outside image library.
lib SDL2_image "$(src libsdl2-image)" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_BMP=OFF \
  -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
# Ogg Vorbis only, read by stb_vorbis.
lib SDL2_mixer "$(src libsdl2-mixer)" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF

touch "$stage/.complete" "$stage/.used"
prune
echo "$prefix"
