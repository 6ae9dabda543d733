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
// to this many bytes, its line breaks become spaces and its other control characters are escaped.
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
    // Line breaks become spaces; every other control character is shown escaped ("\x1b"), so that
    // text from a file can never move a terminal's cursor, change its colours or hide a line.
    // C1 controls (U+0080 to U+009F, written C2 80 to C2 9F) too: some terminals act on them.
    std::string out;
    out.reserve(line.size());
    auto escape = [&](unsigned char c) {
        static const char* kHex = "0123456789abcdef";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\n' || c == '\r') out += ' ';
        else if (c < 0x20 || c == 0x7F) escape(c);
        else if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(line[i + 1]) <= 0x9F)
            escape(static_cast<unsigned char>(line[++i]));
        else out += static_cast<char>(c);
    }
    return out;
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
