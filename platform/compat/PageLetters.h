#pragma once
// A page carries the fonts of the scripts Quicksand lacks (Arabic, Chinese, Devanagari,
// Cyrillic) in a package of each language that needs one, not in the package read before main:
// the page fetches the one of a language as the game starts speaking it (page.js), and calls
// chilly_fonts_in when it is in or cannot be had. Elsewhere the fonts are on the disk and this
// says so.
#include <string>
#include <string_view>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace cp::compat {

enum class Letters { There, Coming, Missing };

// Where the letters of `code`'s language stand: there (or no package of its own needed),
// being fetched (asked for by this call), or not to be had (offline and never fetched).
inline Letters WantLetters(std::string_view code) {
#ifdef __EMSCRIPTEN__
    const std::string text(code);
    const int state = EM_ASM_INT({
        return typeof Module.chillyFonts === "function" ? Module.chillyFonts(UTF8ToString($0)) : 0;
    }, text.c_str());
    return state == 1 ? Letters::Coming : state == 2 ? Letters::Missing : Letters::There;
#else
    (void)code;
    return Letters::There;
#endif
}

} // namespace cp::compat
