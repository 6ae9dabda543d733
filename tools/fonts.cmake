# The fonts for scripts Quicksand lacks (Cyrillic, Arabic, Devanagari, Chinese), cut at build time
# to the letters the game's texts use (every content/locale/*.po, and the number words and
# language names of platform/Language.cpp), so that a download carries a few hundred kilobytes
# rather than tens of megabytes. From Debian's fonts-noto-core and fonts-noto-cjk, cut with
# fontTools' pyftsubset (Debian: fonttools). Without them the game draws those scripts from the
# system's Noto fonts where there are any (backend/sdl/TextCache.cpp).
set(CHILLY_BUILD_FONTS "${CMAKE_BINARY_DIR}/fonts")
set(CHILLY_INSTALLED_FONTS "${CMAKE_INSTALL_FULL_DATADIR}/chillypops/fonts")
find_program(CP_PYFTSUBSET pyftsubset)
set(CP_NOTO_TTF /usr/share/fonts/truetype/noto)
set(CP_NOTO_OTF /usr/share/fonts/opentype/noto)
file(GLOB CP_FONT_TEXTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/locale/*.po)
list(APPEND CP_FONT_TEXTS ${CMAKE_SOURCE_DIR}/platform/Language.cpp)
set(CP_CUT_FONTS)
if(CP_PYFTSUBSET AND EXISTS ${CP_NOTO_TTF}/NotoSansArabic-Bold.ttf AND EXISTS ${CP_NOTO_OTF}/NotoSansCJK-Bold.ttc)
  set(CP_FONT_CHARS ${CMAKE_BINARY_DIR}/fonts/letters.txt)
  add_custom_command(OUTPUT ${CP_FONT_CHARS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CHILLY_BUILD_FONTS}
    COMMAND ${CMAKE_COMMAND} -E cat ${CP_FONT_TEXTS} > ${CP_FONT_CHARS}
    DEPENDS ${CP_FONT_TEXTS} VERBATIM)
  foreach(weight Bold Regular)
    foreach(family NotoSans NotoSansArabic NotoSansDevanagari)
      set(out ${CHILLY_BUILD_FONTS}/${family}-${weight}.ttf)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CP_PYFTSUBSET} ${CP_NOTO_TTF}/${family}-${weight}.ttf --text-file=${CP_FONT_CHARS} --no-hinting --output-file=${out}
        DEPENDS ${CP_FONT_CHARS} VERBATIM)
      list(APPEND CP_CUT_FONTS ${out})
    endforeach()
    # Simplified Chinese is face 2 of the collection.
    set(out ${CHILLY_BUILD_FONTS}/NotoSansSC-${weight}.otf)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CP_PYFTSUBSET} ${CP_NOTO_OTF}/NotoSansCJK-${weight}.ttc --font-number=2 --text-file=${CP_FONT_CHARS} --no-hinting --output-file=${out}
      DEPENDS ${CP_FONT_CHARS} VERBATIM)
    list(APPEND CP_CUT_FONTS ${out})
  endforeach()
  install(FILES ${CP_CUT_FONTS} DESTINATION ${CMAKE_INSTALL_DATADIR}/chillypops/fonts)
else()
  message(WARNING "pyftsubset (fonttools) or the Noto fonts (fonts-noto-core, fonts-noto-cjk) are missing: "
                  "Cyrillic, Arabic, Devanagari and Chinese texts are drawn from the system's fonts, if any")
endif()
add_custom_target(cp_fonts ALL DEPENDS ${CP_CUT_FONTS})
target_compile_definitions(cp_sdl PRIVATE CHILLY_BUILD_FONTS="${CHILLY_BUILD_FONTS}" CHILLY_INSTALLED_FONTS="${CHILLY_INSTALLED_FONTS}")
add_dependencies(cp_sdl cp_fonts)
