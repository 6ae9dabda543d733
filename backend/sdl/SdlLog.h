#pragma once
// The game's log lines into SDL's log (SDL_LogMessage, application category): stderr on a
// desktop, the system log on a phone (logcat on Android).
namespace cp::sdl {

// Points the log's sink at SDL's log, with SDL's priority for the application category low
// enough for the debug lines when they are on (SetDebugLog).
void UseSdlLog();
// Back to the log's own sink (stderr).
void StopSdlLog();

} // namespace cp::sdl
