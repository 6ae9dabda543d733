# Writes the letters of every language's name (as the grown-ups' list shows them, in
# platform/Language.cpp) into OUT: the page's fonts for other scripts, cut to them, are in the
# package read before main.   cmake -DSOURCE=platform/Language.cpp -DOUT=names.txt -P names-letters.cmake
file(READ "${SOURCE}" text)
string(REGEX MATCHALL "{\"[A-Za-z-]+\", [0-9]+, \"[^\"]+\"" entries "${text}")
set(names "")
foreach(entry ${entries})
  string(REGEX REPLACE "^.*, \"([^\"]+)\"$" "\\1" name "${entry}")
  string(APPEND names "${name}\n")
endforeach()
if(names STREQUAL "")
  message(FATAL_ERROR "no language names found in ${SOURCE}")
endif()
file(WRITE "${OUT}" "${names}")
