# The random-input player over every scene: five seeds of 10,000 events each (50,000 in all, in
# both builds; the sanitizer build is where they count). Two seeds also draw every 100th event
# off-screen, so the drawing code gets the same treatment; those need SDL (label sdl).
set(CP_MONKEY_EVENTS 10000)
foreach(seed 1 2 3)
  add_test(NAME monkey.seed${seed} COMMAND chillypops --monkey ${seed} --events ${CP_MONKEY_EVENTS}
           --content ${CMAKE_SOURCE_DIR}/content)
endforeach()
foreach(seed 4 5)
  add_test(NAME monkey.seed${seed}.drawn COMMAND chillypops --monkey ${seed} --events ${CP_MONKEY_EVENTS} --draw-every 100
           --content ${CMAKE_SOURCE_DIR}/content)
  set_tests_properties(monkey.seed${seed}.drawn PROPERTIES LABELS sdl)
endforeach()
