# The browser build (emscripten): the SDL libraries come from tools/web/libs.sh's folder, given as
# CHILLY_WEB_LIBS; ./run.sh web sets it all up. Included by the top CMakeLists.txt in place of the
# desktop's find_package calls.
set(CHILLY_WEB_LIBS "" CACHE PATH "The folder tools/web/libs.sh built the SDL libraries into")
if(NOT EXISTS "${CHILLY_WEB_LIBS}/.complete")
  message(FATAL_ERROR "CHILLY_WEB_LIBS must name the folder tools/web/libs.sh printed (now: '${CHILLY_WEB_LIBS}')")
endif()
# Built again with other versions, the libraries are in another folder: nothing found in the
# old one is kept.
if(NOT "${CHILLY_WEB_LIBS}" STREQUAL "${CP_WEB_LIBS_FOUND_IN}")
  foreach(var SDL2_DIR SDL2_image_DIR SDL2_mixer_DIR SDL2_ttf_DIR harfbuzz_DIR freetype_DIR
              FREETYPE_INCLUDE_DIR_ft2build FREETYPE_INCLUDE_DIR_freetype2 FREETYPE_LIBRARY_RELEASE
              FREETYPE_LIBRARY_DEBUG harfbuzz_LIBRARY harfbuzz_INCLUDE_PATH)
    unset(${var} CACHE)
  endforeach()
  set(CP_WEB_LIBS_FOUND_IN "${CHILLY_WEB_LIBS}" CACHE INTERNAL "")
endif()
list(PREPEND CMAKE_PREFIX_PATH "${CHILLY_WEB_LIBS}")
list(APPEND CMAKE_FIND_ROOT_PATH "${CHILLY_WEB_LIBS}")

# emscripten's JavaScript tools need acorn from Debian's node modules: every link is told so.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# clang 14 says the Coroutines TS header it is given (platform/compat/Coroutine.h) is going away.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wno-deprecated-experimental-coroutine CP_WEB_QUIET_COROUTINES)
if(CP_WEB_QUIET_COROUTINES)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
endif()

# Exceptions are caught (JSON errors are reported, not fatal): emscripten's default only throws.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# nlohmann/json is headers only: the system's copy, seen without the rest of /usr/include.
find_path(CP_WEB_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY "${CP_WEB_JSON_INCLUDE}/nlohmann" DESTINATION "${CMAKE_BINARY_DIR}/web-include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_BINARY_DIR}/web-include")

# SDL2_image reads PNGs with stb_image, yet its CMake file asks for libpng: a stand-in for it.
add_library(PNG::PNG INTERFACE IMPORTED)
# harfbuzz's own CMake file names a folder that is not there and asks for threads: SDL2_ttf's
# harfbuzz is defined here instead (that file then leaves it alone).
add_library(harfbuzz::harfbuzz STATIC IMPORTED)
set_target_properties(harfbuzz::harfbuzz PROPERTIES
  IMPORTED_LOCATION "${CHILLY_WEB_LIBS}/lib/libharfbuzz.a"
  INTERFACE_LINK_LIBRARIES "${CHILLY_WEB_LIBS}/lib/libfreetype.a")
# Ours, not the stand-in for emscripten's own SDL port in its sysroot (which it would download).
set(SDL2_DIR "${CHILLY_WEB_LIBS}/lib/cmake/SDL2" CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
# The static builds name their targets "-static"; the game links the plain names.
foreach(lib SDL2 SDL2_image SDL2_mixer SDL2_ttf)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

# A self-built SDL (not emscripten's own port) needs these of the JavaScript library kept; named
# in a file, since a build tool would take their "$" for one of its own.
file(WRITE "${CMAKE_BINARY_DIR}/web-library-funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(CP_WEB_LINK_FLAGS
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-funcs.json")

# The page: chillypops.js, .wasm and .data (content and fonts) in the build's page/ folder, with
# our own page shell (tools/web/page/), the icons and the offline worker beside them.
function(chilly_web_page target)
  set(page "${CMAKE_BINARY_DIR}/page")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${page}")
  # Quicksand, at the path the game looks for it, cut to the letters of the game's texts (as the
  # other scripts' fonts are, tools/fonts.cmake) and all of Latin-1, its hinting kept so that it
  # draws as the whole font draws: half its download.
  set(fonts "")
  set(latinFonts "")
  foreach(font Quicksand-Bold Quicksand-Regular)
    set(file "/usr/share/fonts/truetype/quicksand/${font}.ttf")
    if(EXISTS "${file}" AND CP_PYFTSUBSET AND CP_FONT_CHARS)
      set(cut "${CMAKE_BINARY_DIR}/page-fonts/${font}.ttf")
      add_custom_command(OUTPUT "${cut}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/page-fonts"
        COMMAND ${CP_PYFTSUBSET} "${file}" "--text-file=${CP_FONT_CHARS}" "--unicodes=U+0020-007E,U+00A0-00FF"
                "--output-file=${cut}"
        DEPENDS "${file}" "${CP_FONT_CHARS}" VERBATIM)
      list(APPEND latinFonts "${cut}")
      list(APPEND fonts "SHELL:--preload-file ${cut}@${file}")
    elseif(EXISTS "${file}")
      list(APPEND fonts "SHELL:--preload-file ${file}@${file}")
    endif()
  endforeach()
  if(latinFonts)
    add_custom_target(cp_web_latin_fonts DEPENDS ${latinFonts})
    add_dependencies(${target} cp_web_latin_fonts)
  endif()
  # The fonts cut for other scripts (tools/fonts.cmake) are each in a package of the language
  # that needs it (fonts-CODE.js and .data, at content/fonts, where the game looks first),
  # fetched as the game starts speaking it (page.js). In the package read before main, the same
  # fonts cut to the letters of the languages' names alone (content/fonts/names, where the game
  # looks last), so that the grown-ups' list names every language in its own script. The
  # catalogues' sources (.po) stay behind, the game reads the .mo files.
  set(scriptFonts "")
  set(fontPackages "")
  if(CP_CUT_FONTS)
    set(namesDir "${CMAKE_BINARY_DIR}/names-fonts")
    set(namesText "${namesDir}/names.txt")
    add_custom_command(OUTPUT "${namesText}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${namesDir}"
      COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${CMAKE_SOURCE_DIR}/platform/Language.cpp" "-DOUT=${namesText}"
              -P "${CMAKE_SOURCE_DIR}/tools/web/names-letters.cmake"
      DEPENDS "${CMAKE_SOURCE_DIR}/platform/Language.cpp" "${CMAKE_SOURCE_DIR}/tools/web/names-letters.cmake" VERBATIM)
    # The language each font is for.
    foreach(pair "ru:NotoSans:ttf" "ar:NotoSansArabic:ttf" "hi:NotoSansDevanagari:ttf" "zh-Hans:NotoSansSC:otf")
      string(REPLACE ":" ";" pair "${pair}")
      list(GET pair 0 code)
      list(GET pair 1 family)
      list(GET pair 2 ext)
      set(preloads "")
      set(full "")
      foreach(weight Bold Regular)
        set(file "${family}-${weight}.${ext}")
        set(names "${namesDir}/${file}")
        add_custom_command(OUTPUT "${names}"
          COMMAND ${CP_PYFTSUBSET} "${CHILLY_BUILD_FONTS}/${file}" "--text-file=${namesText}" --no-hinting "--output-file=${names}"
          DEPENDS "${CHILLY_BUILD_FONTS}/${file}" "${namesText}" VERBATIM)
        list(APPEND scriptFonts "${names}")
        list(APPEND preloads "${CHILLY_BUILD_FONTS}/${file}@/content/fonts/${file}")
        list(APPEND full "${CHILLY_BUILD_FONTS}/${file}")
      endforeach()
      add_custom_command(OUTPUT "${page}/fonts-${code}.js" "${page}/fonts-${code}.data"
        COMMAND "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager" "fonts-${code}.data" --preload ${preloads}
                "--js-output=fonts-${code}.js"
        WORKING_DIRECTORY "${page}" DEPENDS ${full} VERBATIM)
      list(APPEND fontPackages "${page}/fonts-${code}.js")
    endforeach()
    add_custom_target(cp_web_names_fonts DEPENDS ${scriptFonts})
    add_dependencies(${target} cp_web_names_fonts)
    list(APPEND fonts "SHELL:--preload-file ${namesDir}@/content/fonts/names" "SHELL:--exclude-file */names.txt")
  endif()
  # The page answers a walk player's questions about the running game (app/PageWalk.cpp, asked
  # through ccall): the browser tests play walkthroughs in it by touch.
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/app/PageWalk.cpp")
  target_link_options(${target} PRIVATE ${CP_WEB_LINK_FLAGS} "SHELL:-s EXPORTED_RUNTIME_METHODS=ccall"
    "SHELL:-s ENVIRONMENT=web" "SHELL:-s EXIT_RUNTIME=0" "SHELL:-s FORCE_FILESYSTEM=1" "SHELL:-l idbfs.js"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content" "SHELL:--exclude-file *.po"
    "SHELL:--exclude-file */content/sounds/*/*" "SHELL:--exclude-file */letters.txt" ${fonts}
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/packaging/chillypops.svg@/content/icon.svg") # the window's icon
  file(GLOB_RECURSE content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content} ${scriptFonts} ${latinFonts})

  # The icons, made from the scalable one by the packaging's own tool, run by node.
  add_executable(cp_web_icon "${CMAKE_SOURCE_DIR}/packaging/icon_png.cpp")
  target_link_libraries(cp_web_icon PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
  chilly_web_node(cp_web_icon)
  chilly_web_launcher(cp_web_icon)
  set(icons "")
  foreach(size 192 512)
    set(png "${page}/icon-${size}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND "${CMAKE_BINARY_DIR}/cp_web_icon" "${CMAKE_SOURCE_DIR}/packaging/chillypops.svg" "${png}" ${size}
      DEPENDS cp_web_icon "${CMAKE_SOURCE_DIR}/packaging/chillypops.svg" VERBATIM)
    list(APPEND icons "${png}")
  endforeach()

  # The voices of each language but English (content/sounds/<code>/), a package of their own:
  # the page fetches the one of the language the game speaks once its first frame is there, and
  # the offline worker keeps it (a voice not there is said in English, as on the desktop).
  file(GLOB voiceFolders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/sounds/*")
  set(voices "")
  foreach(folder ${voiceFolders})
    if(IS_DIRECTORY "${folder}")
      get_filename_component(code "${folder}" NAME)
      file(GLOB clips CONFIGURE_DEPENDS "${folder}/*")
      add_custom_command(OUTPUT "${page}/voices-${code}.js" "${page}/voices-${code}.data"
        COMMAND "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager" "voices-${code}.data" --preload "${folder}@/content/sounds/${code}"
                "--js-output=voices-${code}.js"
        WORKING_DIRECTORY "${page}" DEPENDS ${clips} VERBATIM)
      list(APPEND voices "${page}/voices-${code}.js")
    endif()
  endforeach()

  file(GLOB shell CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/web/page/*")
  add_custom_command(OUTPUT "${page}/sw.js"
    COMMAND "${CMAKE_SOURCE_DIR}/tools/web/make-page.sh" "${page}" "${CMAKE_SOURCE_DIR}/tools/web/page"
            "${CMAKE_SOURCE_DIR}/packaging/chillypops.svg"
    DEPENDS ${target} ${icons} ${voices} ${fontPackages} ${shell} "${CMAKE_SOURCE_DIR}/tools/web/make-page.sh"
            "${CMAKE_SOURCE_DIR}/packaging/chillypops.svg" VERBATIM)
  add_custom_target(web_page ALL DEPENDS "${page}/sw.js")
endfunction()

# A program for node with the machine's own files (NODERAWFS): the walkthroughs run on it.
function(chilly_web_node target)
  target_link_options(${target} PRIVATE ${CP_WEB_LINK_FLAGS}
    "SHELL:-s ENVIRONMENT=node" "SHELL:-s NODERAWFS=1" "SHELL:-s EXIT_RUNTIME=1"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/tools/web/node-pre.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/tools/web/node-pre.js")
endfunction()

# Runs a node program as a program of its own, named like the target (node 20 runs emscripten
# 3.1's output only without its own fetch).
find_program(CP_NODE NAMES node nodejs REQUIRED)
function(chilly_web_launcher target)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/${target}" CONTENT
"#!/bin/sh
exec '${CP_NODE}' --no-experimental-fetch '$<TARGET_FILE:${target}>' \"$@\"
" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# The game as a page, and the same game for node (chillypops_node) that the walkthroughs run on.
function(chilly_web_targets game)
  chilly_web_page(${game})
  add_executable(${game}_node "${CMAKE_SOURCE_DIR}/app/main.cpp")
  target_link_libraries(${game}_node PRIVATE cp_app)
  chilly_web_node(${game}_node)
  chilly_web_launcher(${game}_node)
endfunction()
