// Whatever a caller passes, the log keeps one line of bounded length: a damaged value quoted in a
// warning must not fill the log or break it into lines a reader takes for others.
#include <gtest/gtest.h>

#include <string>

#include "platform/Log.h"

using namespace cp;

namespace {

std::string Logged(const std::string& text) {
    ClearLog();
    SetLogEcho(false);
    LogWarning(text);
    SetLogEcho(true);
    return LogLines().empty() ? std::string("<nothing>") : LogLines().back().text;
}

TEST(Log, EveryLineIsOneBoundedLine) {
    const std::string huge(10 * 1024 * 1024, 'x');
    // 1999 ASCII bytes then a two-byte character across the cut.
    const std::string acrossCut = std::string(1999, 'a') + "\xC3\xA9" + std::string(10, 'b');
    struct Case { std::string in; std::string starts; std::string ends; std::size_t maxSize; };
    const Case cases[] = {
        {"settings.json: \"Sound\" is not a number", "settings.json: \"Sound\" is not a number", "number", 100},
        {"first\nsecond\r\nthird", "first second  third", "third", 100},
        {huge, std::string(100, 'x'), "(10483760 more bytes)", 2100},
        {acrossCut, std::string(1999, 'a') + " ... (", "(12 more bytes)", 2100},
        // Terminal controls from a file are shown, not obeyed: escape sequences, a bell, a tab,
        // a NUL, DEL and the C1 control CSI (U+009B); other characters stay as they are.
        {"object \"Cow\x1b[2J\x1b]0;owned\x07\" says\tmoo", "object \"Cow\\x1b[2J\\x1b]0;owned\\x07\" says\\x09moo", "moo", 100},
        {std::string("a\0b\x7f c\xC2\x9B" "1m \xC3\xA9t\xC3\xA9", 16), "a\\x00b\\x7f c\\x9b1m \xC3\xA9t\xC3\xA9", "\xC3\xA9", 100},
    };
    for (const auto& c : cases) {
        const std::string out = Logged(c.in);
        SCOPED_TRACE(out.substr(0, 80));
        EXPECT_EQ(out.rfind(c.starts, 0), 0u);
        EXPECT_GE(out.size(), c.ends.size());
        EXPECT_EQ(out.substr(out.size() - c.ends.size()), c.ends);
        EXPECT_LE(out.size(), c.maxSize);
        EXPECT_EQ(out.find('\n'), std::string::npos);
    }
}

} // namespace
