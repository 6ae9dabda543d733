#pragma once
// A page's recorded voices of each language but English are a package of their own (not read
// before main): the page fetches the one of a language the game speaks (page.js), and until
// it is there those voices are said in English. Elsewhere they are on the disk and this does
// nothing.
#include <string>
#include <string_view>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace cp::compat {

inline void WantVoices(std::string_view code) {
#ifdef __EMSCRIPTEN__
    const std::string text(code);
    EM_ASM({
        if (typeof Module.chillyVoices === "function") Module.chillyVoices(UTF8ToString($0));
    }, text.c_str());
#else
    (void)code;
#endif
}

} // namespace cp::compat
