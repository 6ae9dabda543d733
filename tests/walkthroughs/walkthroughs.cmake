# Walkthroughs: each runs at several frame rates through the real frame loop.
set(CP_WALK_FPS 30 60 144)

add_executable(chillypops_fixture_runner ${CMAKE_CURRENT_LIST_DIR}/../support/runner_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../support/FixtureComponents.cpp)
target_include_directories(chillypops_fixture_runner PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(chillypops_fixture_runner PRIVATE cp_app)
set(CP_WALK_GAME $<TARGET_FILE:chillypops>)
set(CP_WALK_FIXTURE_RUNNER $<TARGET_FILE:chillypops_fixture_runner>)
set(CP_WALK_LABELS "")
if(EMSCRIPTEN) # the browser build's game, run by node
  chilly_web_node(chillypops_fixture_runner)
  chilly_web_launcher(chillypops_fixture_runner)
  set(CP_WALK_GAME ${CMAKE_BINARY_DIR}/chillypops_node)
  set(CP_WALK_FIXTURE_RUNNER ${CMAKE_BINARY_DIR}/chillypops_fixture_runner)
  set(CP_WALK_LABELS web)
endif()

set(CP_RUN_WALK ${CMAKE_CURRENT_LIST_DIR}/run-walk.sh)

file(GLOB CP_FIXTURE_WALKS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixture-*.walk)
foreach(walk ${CP_FIXTURE_WALKS})
  get_filename_component(name ${walk} NAME_WE)
  foreach(fps ${CP_WALK_FPS})
    add_test(NAME walk.${name}.${fps}fps
      COMMAND ${CP_RUN_WALK} ${CP_WALK_FIXTURE_RUNNER} ${walk} ${fps}
              --content ${CMAKE_CURRENT_LIST_DIR}/../fixtures/content)
    set_tests_properties(walk.${name}.${fps}fps PROPERTIES LABELS "${CP_WALK_LABELS}")
  endforeach()
endforeach()

file(GLOB CP_GAME_WALKS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/game/*.walk)
foreach(walk ${CP_GAME_WALKS})
  get_filename_component(name ${walk} NAME_WE)
  foreach(fps ${CP_WALK_FPS})
    add_test(NAME walk.${name}.${fps}fps
      COMMAND ${CP_RUN_WALK} ${CP_WALK_GAME} ${walk} ${fps} --content ${CMAKE_SOURCE_DIR}/content)
    set_tests_properties(walk.${name}.${fps}fps PROPERTIES LABELS "${CP_WALK_LABELS}")
  endforeach()
endforeach()
