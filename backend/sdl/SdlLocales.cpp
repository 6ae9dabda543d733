/*
 * Copies SDL's list of preferred locales into strings, in SDL's order.
 */
#include "backend/sdl/SdlLocales.h"

#include <SDL.h>

namespace cp::sdl {

std::vector<std::string> PreferredLocales() {
    std::vector<std::string> out;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return out;
    // The array ends at an entry whose language is null.
    for (const SDL_Locale* l = locales; l->language; ++l)
        out.push_back(l->country ? std::string(l->language) + "-" + l->country : std::string(l->language));
    SDL_free(locales);
    return out;
}

} // namespace cp::sdl
