# The unit tests on the browser build, run by node (label web): the same programs as the
# desktop's (tests/CMakeLists.txt), linked for node with the machine's files. GoogleTest is built
# here from Debian's own source (the googletest package), only what the tests link.
set(CP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source (Debian's googletest package)")
if(NOT EXISTS "${CP_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "No GoogleTest source in ${CP_GOOGLETEST_SOURCE}: install Debian's googletest package")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE) # a page has no threads (docs/WEB.md)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${CP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The tests' own, given to each program: the settings of the run (TMPDIR among them) reach the
# program's getenv, as on the desktop.
set(CP_WEB_UNIT_PRE ${CMAKE_CURRENT_LIST_DIR}/unit-pre.js)

# chilly_web_unit(TARGET SOURCES... LIBS libs... [DEFINES defs...]): a test program for node, and
# its test in CTest: every test of it in one run but the ones skipped by name (chilly_web_skip).
function(chilly_web_unit target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS;DEFINES")
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  target_compile_definitions(${target} PRIVATE CHILLY_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}" ${arg_DEFINES})
  chilly_web_node(${target})
  target_link_options(${target} PRIVATE "SHELL:--pre-js ${CP_WEB_UNIT_PRE}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CP_WEB_UNIT_PRE})
  chilly_web_launcher(${target})
  set_property(GLOBAL APPEND PROPERTY CP_WEB_UNITS ${target})
endfunction()

# chilly_web_skip(TARGET TEST REASON): a test (GoogleTest's name, patterns allowed) that cannot run
# in a page's runtime, and why.
function(chilly_web_skip target test reason)
  set_property(GLOBAL APPEND PROPERTY CP_WEB_SKIP_${target} "${test}")
endfunction()

file(GLOB_RECURSE CP_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/game/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
list(FILTER CP_TEST_SOURCES EXCLUDE REGEX "runner_main\\.cpp$")
chilly_web_unit(cp_tests SOURCES ${CP_TEST_SOURCES} LIBS cp_game cp_headless gtest_main gmock)

set(CP_TEST_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/support/TestRuntime.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/FixtureComponents.cpp)
file(GLOB CP_STEADY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/steady/*.cpp)
chilly_web_unit(cp_steady_tests SOURCES ${CP_STEADY_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/steady/support/HeapCount.cpp
                ${CP_TEST_SUPPORT} LIBS cp_game gtest_main)
file(GLOB CP_STEADY_DRAWN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/steady/drawn/*.cpp)
chilly_web_unit(cp_steady_drawn_tests SOURCES ${CP_STEADY_DRAWN_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/steady/support/HeapCount.cpp
                ${CP_TEST_SUPPORT} LIBS cp_game cp_sdl gtest_main)

file(GLOB_RECURSE CP_SDL_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/sdl/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/content/*.cpp)
chilly_web_unit(cp_sdl_tests SOURCES ${CP_SDL_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/sdl_support/headless_sdl.cpp ${CP_TEST_SUPPORT}
                LIBS cp_game cp_sdl gtest_main SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf
                DEFINES CHILLY_GAME_EXE="${CMAKE_BINARY_DIR}/chillypops_node")

# Each program's test: all of it in one node run, the skipped ones left out by GoogleTest's filter.
get_property(units GLOBAL PROPERTY CP_WEB_UNITS)
foreach(target ${units})
  get_property(skipped GLOBAL PROPERTY CP_WEB_SKIP_${target})
  set(filter "*")
  if(skipped)
    list(JOIN skipped ":" skipped)
    set(filter "*-${skipped}")
  endif()
  add_test(NAME web.unit.${target} COMMAND ${CMAKE_BINARY_DIR}/${target} --gtest_filter=${filter})
  set_tests_properties(web.unit.${target} PROPERTIES LABELS web)
endforeach()
