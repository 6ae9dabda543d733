/*
 * Sends the program's log lines to SDL through an installed sink that translates each level into
 * an SDL priority, until StopSdlLog clears that sink.
 */
#include "backend/sdl/SdlLog.h"

#include <SDL_log.h>

#include "platform/Log.h"

namespace cp::sdl {
namespace {
SDL_LogPriority PriorityOf(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return SDL_LOG_PRIORITY_DEBUG;
    case LogLevel::Info: return SDL_LOG_PRIORITY_INFO;
    case LogLevel::Warning: return SDL_LOG_PRIORITY_WARN;
    case LogLevel::Error: return SDL_LOG_PRIORITY_ERROR;
    }
    return SDL_LOG_PRIORITY_INFO;
}
} // namespace

void UseSdlLog() {
    // Debug logging is looked up once here, so switching it later does not change this priority.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, DebugLogOn() ? SDL_LOG_PRIORITY_DEBUG : SDL_LOG_PRIORITY_INFO);
    SetLogSink([](LogLevel level, std::string_view text) {
        // A string_view need not end in a zero, so the precision limits what is read; the fixed
        // format keeps percent signs in the text literal.
        SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, PriorityOf(level), "%.*s", static_cast<int>(text.size()), text.data());
    });
}

void StopSdlLog() { SetLogSink({}); }

} // namespace cp::sdl
