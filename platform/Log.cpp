#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace cp {
namespace {
// Keeps memory bounded in a long play session; tests never come near it.
constexpr std::size_t kMaxKeptLines = 100000;
std::vector<LogLine> gLines;
bool gEcho = true;
std::mutex gMutex; // worker threads (rasters, texts, sounds) may write too
} // namespace

void LogAt(LogLevel level, std::string_view text) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLines.size() >= kMaxKeptLines) gLines.erase(gLines.begin(), gLines.begin() + kMaxKeptLines / 2);
    gLines.push_back({level, std::string(text)});
    if (gEcho) {
        const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
}

void Log(std::string_view text) { LogAt(LogLevel::Info, text); }
void LogWarning(std::string_view text) { LogAt(LogLevel::Warning, text); }
void LogError(std::string_view text) { LogAt(LogLevel::Error, text); }

const std::vector<LogLine>& LogLines() { return gLines; }
void ClearLog() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}
bool LogContains(std::string_view text) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& l : gLines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
void SetLogEcho(bool echo) { gEcho = echo; }

} // namespace cp
