#pragma once
// Debug log lines that the player never sees. Each line is kept in memory (so that tests and
// walkthroughs can read what the game wrote) and handed to the sink: stderr unless a front end
// points it elsewhere (the SDL front end: SDL's log, which reaches the system log on a phone).
// Lines at the debug level (per-frame lines) are dropped, unkept, unless debug lines are on; the
// headless runner and the tests turn them on. Any thread may write.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cp {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

void Log(std::string_view text);
void LogDebug(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
void LogAt(LogLevel level, std::string_view text);

// Where lines go besides memory; an empty sink means stderr. Called under the log's lock.
using LogSink = std::function<void(LogLevel, std::string_view)>;
void SetLogSink(LogSink sink);
// Debug-level lines kept and passed on (off by default). A caller that builds a debug line
// asks first, so that nothing is formatted for a line that goes nowhere.
void SetDebugLog(bool on);
bool DebugLogOn();

// The lines written since the start (or the last ClearLog), oldest first.
// Makes room for a few lines beforehand (as a scene starts): a line logged in play then asks the
// heap for nothing.
void KeepRoomForLogLines();

const std::vector<LogLine>& LogLines();
void ClearLog();
// True when some line written so far contains `text`.
bool LogContains(std::string_view text);
// When false, lines are only kept, not passed to the sink (tests and benchmarks).
void SetLogEcho(bool echo);

} // namespace cp
