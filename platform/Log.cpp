#include "platform/Log.h"

#include <algorithm>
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

// The line as it is kept, written into `out` (whose room is kept from line to line).
void OneLine(std::string_view text, std::string& out) {
    out.clear();
    std::size_t cut = text.size();
    if (text.size() > kMaxLineBytes) {
        cut = kMaxLineBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole UTF-8 characters
    }
    const std::string_view line = text.substr(0, cut);
    // Line breaks become spaces; every other control character is shown escaped ("\x1b"), so that
    // text from a file can never move a terminal's cursor, change its colours or hide a line.
    // C1 controls (U+0080 to U+009F, written C2 80 to C2 9F) too: some terminals act on them.
    out.reserve(line.size() + 32);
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
    if (cut < text.size()) {
        char more[64];
        std::snprintf(more, sizeof more, " ... (%zu more bytes)", text.size() - cut);
        out += more;
    }
}

// Kept lines' strings with room made beforehand (KeepRoomForLogLines), so that a line logged in
// play asks the heap for nothing.
constexpr std::size_t kSpareLines = 16, kSpareLineBytes = 240;
std::vector<std::string> gSpare;
} // namespace

void LogAt(LogLevel level, std::string_view raw) {
    if (level == LogLevel::Debug && !gDebug.load(std::memory_order_relaxed)) return;
    thread_local std::string text;
    OneLine(raw, text);
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLines.size() >= kMaxKeptLines) gLines.erase(gLines.begin(), gLines.begin() + kMaxKeptLines / 2);
    std::string kept;
    if (!gSpare.empty() && gSpare.back().capacity() >= text.size()) {
        kept = std::move(gSpare.back());
        gSpare.pop_back();
    }
    kept.assign(text);
    gLines.push_back({level, std::move(kept)});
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

void KeepRoomForLogLines() {
    std::lock_guard<std::mutex> lock(gMutex);
    while (gSpare.size() < kSpareLines) {
        std::string room;
        room.reserve(kSpareLineBytes);
        gSpare.push_back(std::move(room));
    }
    if (gLines.capacity() - gLines.size() < kSpareLines) gLines.reserve(std::max(gLines.capacity() * 2, gLines.size() + kSpareLines));
}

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
