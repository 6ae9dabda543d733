#pragma once
// The system's preferred languages as SDL reports them ("de-AT", "pt-BR", "zh"), most preferred
// first: the desktop's hook for choosing the game's language (platform/Language.h). SDL reads
// them from the desktop's settings (LANG, then LANGUAGE); a browser build of SDL
// reads navigator.languages the same way, so this one hook serves both.
#include <string>
#include <vector>

namespace cp::sdl {

std::vector<std::string> PreferredLocales();

} // namespace cp::sdl
