# The unit-test programs' sources, the same for the desktop's build (tests/CMakeLists.txt) and the
# browser build's (tests/web/unit.cmake).

# Tests of the runtime and the game: no window, no sound device.
file(GLOB_RECURSE CP_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/platform/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/*.cpp)
list(FILTER CP_TEST_SOURCES EXCLUDE REGEX "runner_main\\.cpp$")
# Steady frames and the heap, headless and drawn on SDL's software renderer.
file(GLOB CP_STEADY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/steady/*.cpp)
file(GLOB CP_STEADY_DRAWN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/steady/drawn/*.cpp)
# Tests that need SDL: the front end and the content kit.
file(GLOB_RECURSE CP_SDL_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/sdl/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content/*.cpp)
