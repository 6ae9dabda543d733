#pragma once
// Hands files just written to where they outlive the program. In a page its files live in memory
// and the browser's store keeps them only when told (the page's own script does it: page.js);
// elsewhere a written file is on the disk already and this does nothing.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace cp::compat {

inline void KeepWrittenFiles() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (typeof Module.chillyKeep === "function") Module.chillyKeep();
    });
#endif
}

} // namespace cp::compat
