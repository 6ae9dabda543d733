# kill -9 in the middle of settings writes, a few hundred times (README: the long run).
add_executable(settings_kill ${CMAKE_CURRENT_LIST_DIR}/settings_kill.cpp)
target_link_libraries(settings_kill PRIVATE cp_platform)
add_test(NAME settings.kill9 COMMAND settings_kill 300)
