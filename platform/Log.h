#pragma once
// Debug log lines: printed to stderr and kept in memory so that tests and
// walkthroughs can read what the game wrote. Any thread may write.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cp {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
void LogAt(LogLevel level, std::string_view text);

// The lines written since the start (or the last ClearLog), oldest first.
const std::vector<LogLine>& LogLines();
void ClearLog();
// True when some line written so far contains `text`.
bool LogContains(std::string_view text);
// When false, lines are only kept, not printed (tests and benchmarks).
void SetLogEcho(bool echo);

} // namespace cp
