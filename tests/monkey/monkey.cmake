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
# In Arabic and in Chinese, drawn: the texts of other scripts, laid out by the game itself, under
# random play (the language list included).
foreach(lang ar zh-Hans)
  add_test(NAME monkey.${lang}.drawn COMMAND chillypops --monkey 6 --events ${CP_MONKEY_EVENTS} --draw-every 100 --lang ${lang}
           --content ${CMAKE_SOURCE_DIR}/content)
  set_tests_properties(monkey.${lang}.drawn PROPERTIES LABELS sdl)
endforeach()
