#include "platform/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace cp {
namespace {
// Keeps memory bounded in a long play session; tests never come near it.
constexpr std::size_t kMaxKeptLines = 100000;
// A line stays a line: whatever a caller passes (a damaged value quoted in a warning, say) is cut
// to this many bytes and its line breaks become spaces.
constexpr std::size_t kMaxLineBytes = 2000;
std::vector<LogLine> gLines;
bool gEcho = true;
std::atomic<bool> gDebug{false};
LogSink gSink;
std::mutex gMutex; // worker threads (rasters, texts, sounds) may write too

void ToStderr(LogLevel level, std::string_view text) {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
}

std::string OneLine(std::string_view text) {
    std::string line;
    if (text.size() > kMaxLineBytes) {
        std::size_t cut = kMaxLineBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole UTF-8 characters
        line.assign(text.substr(0, cut));
        line += " ... (" + std::to_string(text.size() - cut) + " more bytes)";
    } else {
        line.assign(text);
    }
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}
} // namespace

void LogAt(LogLevel level, std::string_view raw) {
    if (level == LogLevel::Debug && !gDebug.load(std::memory_order_relaxed)) return;
    const std::string text = OneLine(raw);
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLines.size() >= kMaxKeptLines) gLines.erase(gLines.begin(), gLines.begin() + kMaxKeptLines / 2);
    gLines.push_back({level, text});
    if (!gEcho) return;
    if (gSink) gSink(level, text);
    else ToStderr(level, text);
}

void Log(std::string_view text) { LogAt(LogLevel::Info, text); }
void LogDebug(std::string_view text) { LogAt(LogLevel::Debug, text); }
void LogWarning(std::string_view text) { LogAt(LogLevel::Warning, text); }
void LogError(std::string_view text) { LogAt(LogLevel::Error, text); }

void SetLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gMutex);
    gSink = std::move(sink);
}
void SetDebugLog(bool on) { gDebug = on; }
bool DebugLogOn() { return gDebug.load(std::memory_order_relaxed); }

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
