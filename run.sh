#!/usr/bin/env bash
# Chilly Pops set-up, in one command on a fresh Debian machine:
#   ./run.sh play [game options]   install what is missing, build the game (only the game), start it
#   ./run.sh test                  install what is missing, build, run every test (also under
#                                  AddressSanitizer and UndefinedBehaviorSanitizer), then the
#                                  fuzz targets for a short while each, then the walkthroughs and
#                                  unit tests on the browser build under node
#   ./run.sh web                   install what is missing, build the game for the browser (the SDL
#                                  libraries once, kept in ~/.cache/chillypops), serve it on
#                                  127.0.0.1 (docs/WEB.md)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  # The game opens these by name at run time (it does not link them): named here as well.
  libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-quicksand sox libsox-fmt-all espeak-ng ffmpeg desktop-file-utils appstream
  xvfb xdotool x11-utils
  # Other scripts: Noto fonts, cut at build time by pyftsubset (fonttools); catalogues: gettext.
  fonts-noto-core fonts-noto-cjk fonttools gettext
  libegl-mesa0 libgl1-mesa-dri
  clang libclang-rt-14-dev
)

# The browser build's: the compiler, what unpacks the SDL libraries' Debian sources, and
# GoogleTest's source (built into the browser build for its unit tests).
WEB_PACKAGES=(emscripten dpkg-dev googletest)

install_missing() { # [packages...] (default: PACKAGES)
  local missing=() wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

# Tests keep their scratch files inside the build folder, emptied before each run, so that a
# small or crowded /tmp cannot fail them and no run leaves files behind there.
scratch() { rm -rf "$1/scratch" && mkdir -p "$1/scratch" && echo "$PWD/$1/scratch"; }

build() { # build DIR [cmake options...]  (BUILD_TARGET narrows what is built; default: everything)
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(jobs)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
}

# The browser build in build-web: the SDL libraries built once (tools/web/libs.sh), then the game.
build_web() {
  install_missing
  install_missing "${WEB_PACKAGES[@]}"
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} # emscripten's tools need acorn from there
  local libs
  libs=$(tools/web/libs.sh)
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCHILLY_WEB_LIBS="$libs" >/dev/null
  cmake --build build-web -j"$(jobs)"
}

case "${1:-}" in
  play)
    shift
    install_missing
    # Only the game itself: the test programs are built by ./run.sh test.
    BUILD_TARGET=chillypops build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    exec build/chillypops "$@"
    ;;
  test)
    install_missing
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    TMPDIR=$(scratch build) ctest --test-dir build --output-on-failure -j"$(jobs)"
    # The browser build next, and its longest test (the whole game twice in Chromium, on a real
    # clock, mostly waiting) played meanwhile beside the sanitizer and fuzz stages; its output
    # is shown, and its result counted, at the end.
    install_missing chromium
    build_web
    whole_game_log=build-web/whole-game.log
    TMPDIR=$(mkdir -p build-web/scratch-whole && echo "$PWD/build-web/scratch-whole") \
      setsid ctest --test-dir build-web --output-on-failure -R '^web\.browser_whole_game$' >"$whole_game_log" 2>&1 &
    whole_game=$!
    trap 'kill -- -"$whole_game" 2>/dev/null || true' EXIT # with its browser, if a stage fails
    build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCHILLY_SANITIZE=ON
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export TMPDIR
    TMPDIR=$(scratch build-sanitize)
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      ctest --test-dir build-sanitize --output-on-failure -j"$(jobs)" -LE sdl
    # SDL's video and sound drivers keep memory of their own until exit: memory errors only.
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
      ctest --test-dir build-sanitize --output-on-failure -j"$(jobs)" -L sdl
    # The readers of outside files under libFuzzer (clang), each for a short bounded time.
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHILLY_FUZZ=ON -DCHILLY_TESTS=OFF >/dev/null
    cmake --build build-fuzz -j"$(jobs)" --target cp_fuzz_targets
    TMPDIR=$(scratch build-fuzz)
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --test-dir build-fuzz --output-on-failure -j4 -L fuzz
    TMPDIR=$(scratch build-web) ctest --test-dir build-web --output-on-failure -j"$(jobs)" -L web \
      -E '^web\.browser_whole_game$'
    echo "Waiting for the whole game in the browser (web.browser_whole_game)..."
    whole_game_status=0
    wait "$whole_game" || whole_game_status=$?
    trap - EXIT
    cat "$whole_game_log"
    exit "$whole_game_status"
    ;;
  web)
    install_missing chromium # a browser to play it in, here too
    build_web
    exec python3 tools/web/serve.py build-web/page
    ;;
  *)
    echo "usage: ./run.sh play [game options] | ./run.sh test | ./run.sh web" >&2
    exit 2
    ;;
esac
