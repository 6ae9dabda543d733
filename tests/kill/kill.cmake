# kill -9 in the middle of settings writes, a few hundred times (docs/TESTING.md: the long run).
add_executable(settings_kill ${CMAKE_CURRENT_LIST_DIR}/settings_kill.cpp)
target_link_libraries(settings_kill PRIVATE cp_platform)
add_test(NAME settings.kill9 COMMAND settings_kill 300)
# Two copies of the game on one data folder, one of them killed again and again.
add_executable(settings_copies ${CMAKE_CURRENT_LIST_DIR}/settings_copies.cpp)
target_link_libraries(settings_copies PRIVATE cp_platform)
add_test(NAME settings.two_copies COMMAND settings_copies 100)
