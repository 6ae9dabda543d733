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
# Linked with wasm-opt's lighter passes: -O3's take some 25 s of a core for each program, for no
# change in how long the tests take (their code is compiled at -O3 all the same).
set(CP_WEB_UNIT_LINK_OPT -O1 CACHE STRING "The link's optimisation of the unit-test programs")

# chilly_web_unit(TARGET SOURCES... LIBS libs... [DEFINES defs...]): a test program for node; each
# of its tests is a test of CTest (web.unit.<suite>.<name>), listed by node after the link and run
# by node, one program run each as on the desktop.
function(chilly_web_unit target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS;DEFINES")
  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  target_compile_definitions(${target} PRIVATE CHILLY_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}" ${arg_DEFINES})
  chilly_web_node(${target})
  target_link_options(${target} PRIVATE "SHELL:--pre-js ${CP_WEB_UNIT_PRE}" ${CP_WEB_UNIT_LINK_OPT})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CP_WEB_UNIT_PRE})
  chilly_web_launcher(${target})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${CP_NODE};--no-experimental-fetch")
  gtest_discover_tests(${target} TEST_PREFIX web.unit. DISCOVERY_TIMEOUT 60 PROPERTIES LABELS web)
endfunction()

# chilly_web_skip(TARGET REASON TEST...): tests that cannot run in a page's runtime, by GoogleTest's
# names ("*" for any characters), and why. They are listed all the same, as not run (disabled).
function(chilly_web_skip target reason)
  foreach(name ${ARGN})
    string(REPLACE "." "\\\\." pattern "${name}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    string(CONCAT skip
      "foreach(test IN LISTS ${target}_TESTS) # ${reason}\n"
      "  if(test MATCHES \"^web\\\\.unit\\\\.${pattern}(  # GetParam\\\\(\\\\) = .*)?$\")\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES DISABLED TRUE)\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(GLOBAL APPEND_STRING PROPERTY CP_WEB_SKIPS "${skip}")
  endforeach()
endfunction()

include(GoogleTest)
include(${CMAKE_CURRENT_SOURCE_DIR}/unit-sources.cmake)
# The runtime and the game.
chilly_web_unit(cp_tests SOURCES ${CP_TEST_SOURCES} LIBS cp_game cp_headless gtest_main gmock)
# A page has one process, its own: no other copy of the game to share the settings' folder with.
chilly_web_skip(cp_tests "the folder lock is always granted in a page (compat/FileLock.h): its files are its own"
  SettingsTest.AWriteThatCannotGetTheFolderFromAnotherCopyFailsWithALineAndIsTriedAgain)
chilly_web_skip(cp_tests "makes a process to have a dead one's id (fork), and tells live writers by kill(): a page has no other processes"
  SettingsFileTest.TemporaryFilesOfEarlierWritesAreRemovedAtStart)
chilly_web_skip(cp_tests "no writer thread in a page: each change is written as it is made"
  SettingsTest.AFailedBackgroundWriteKeepsTheLastGoodFileAndIsTriedAgain)
chilly_web_skip(cp_tests "node's files have no named pipes (mkfifo makes a plain file there), nor does a page"
  Files/BadInputTest.IsReportedInOneShortLineAndTheGamePlaysOn/*NamedPipe)

# The steady frames: programs of their own, since they count every operator new.
set(CP_TEST_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/support/TestRuntime.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/FixtureComponents.cpp)
chilly_web_unit(cp_steady_tests SOURCES ${CP_STEADY_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/steady/support/HeapCount.cpp
                ${CP_TEST_SUPPORT} LIBS cp_game gtest_main)
chilly_web_unit(cp_steady_drawn_tests SOURCES ${CP_STEADY_DRAWN_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/steady/support/HeapCount.cpp
                ${CP_TEST_SUPPORT} LIBS cp_game cp_sdl gtest_main)

# The front end over SDL (its off-screen video driver) and the content kit.
chilly_web_unit(cp_sdl_tests SOURCES ${CP_SDL_TEST_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/sdl_support/headless_sdl.cpp ${CP_TEST_SUPPORT}
                LIBS cp_game cp_sdl gtest_main SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer SDL2_ttf::SDL2_ttf
                DEFINES CHILLY_GAME_EXE="${CMAKE_BINARY_DIR}/chillypops_node")
chilly_web_skip(cp_sdl_tests "the graphics check is a child process: a page has none and draws with the software renderer"
  Children/GraphicsCheck.* GraphicsCheckStart.*)
chilly_web_skip(cp_sdl_tests "dates the note by its file's time, which node's files under emscripten 3.1.6 set wrong (see RasterCachePrune); a page keeps no graphics note"
  Cases/GraphicsNoteAge.HoldsForTheSameVideoDriverForAWeek/fresh Cases/GraphicsNoteAge.HoldsForTheSameVideoDriverForAWeek/six_days_old
  Cases/GraphicsNoteAge.HoldsForTheSameVideoDriverForAWeek/a_graphics_processor Cases/GraphicsNoteAge.HoldsForTheSameVideoDriverForAWeek/a_driver_that_broke)
chilly_web_skip(cp_sdl_tests "sets files' times, which node's files under emscripten 3.1.6 set wrong (node is handed milliseconds where it wants seconds: a time of now reads 2038); a page's own files (memory, IndexedDB) keep them right"
  RasterCachePrune.KeepsTheFolderUnderItsCapLeastRecentlyUsedFirst)
chilly_web_skip(cp_sdl_tests "start threads of their own: a page has none (its worker pool has no workers)"
  Workers/WorkerPoolSizes.* WorkerPoolTasks.* SurfacePool.ThreadsTakeAndGiveAtOnce)
chilly_web_skip(cp_sdl_tests "waits for the next scene's pictures made by worker threads: a page has none and makes them in slices, as SceneAheadTest.WithoutWorkersTheSceneIsMadeInSlicesWhileTheRunningOneDraws checks"
  SceneAheadTest.TheNewScenesFirstFrameAndItsHiddenPartsMakeNoPicture)
chilly_web_skip(cp_sdl_tests "without worker threads large pictures are made whole, never in bands, so there are no bands to compare"
  RasterBands.JoinWithoutASeam)
chilly_web_skip(cp_sdl_tests "need a sound device: SDL's dummy sound driver needs a thread, and node has no browser audio"
  SdlAudioDevice.EveryPlayGetsItsOwnVoiceBeyondTheFirstChannels SdlAudioDevice.HeldMusicWaitsWithItsVoicesUntilTheHoldIsLifted
  SdlAudioDevice.ADeviceGoneWhileItsMusicIsHeldDecodesNothing SdlAudioDevice.StoppingAVoiceLeavesTheOthersAndAStaleVoiceStopsNothing
  SdlAudioDevice.AMissingClipPlaysNothingAndIsReportedOnce SdlAudioDevice.SoundsThatAreNotFilesAreRefusedAtOnceAndTheOthersPlay
  SdlAudioDevice.VoicesAskedForBeforeTheDeviceOpensSoundOnceItDoes SdlAudioDevice.OpenedAsideVoicesAskedForMeanwhileSound
  SdlAudioDevice.TheMusicIsStreamedAndASecondVoiceOfItIsDecodedWhole
  SdlAudioDevice.TheStreamedMusicSoundsAsTheWholeDecodeAndLoopsWithoutASeam
  LaterStart.OpensNoLibraryBeforeItsFirstFrame SoundKit.*)
chilly_web_skip(cp_sdl_tests "opens SDL's libraries by file name: the browser build links them (there are no shared libraries)"
  OpenLibrary.FillsEveryFunctionOrNamesWhatIsMissing)
chilly_web_skip(cp_sdl_tests "a page's folders are SDL's /libsdl (the browser's store), not the XDG folders"
  AppFoldersTest.AreTheSystemsFoldersForTheAppIdentifier AppFoldersTest.AnEmptyOrRelativeDataHomeIsIgnored)

# The skipped tests, after the listed ones (CTest reads both files in this order).
get_property(skips GLOBAL PROPERTY CP_WEB_SKIPS)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/web-unit-skips.cmake "${skips}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/web-unit-skips.cmake)
