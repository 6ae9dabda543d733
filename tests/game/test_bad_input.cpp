// Damaged files of every kind the game reads, one table: each gives one short, clear message that
// names the file (and the object and field where there is one), and the game starts and plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/GameComponents.h"
#include "platform/DrawList.h"
#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "support/RunName.h"

namespace fs = std::filesystem;
using namespace cp;

namespace {

// Binary mode keeps sound bytes as they are. A file that cannot be opened gives an empty string
// and no error; Edit and EditOgg then fail on their own checks.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folder first, because the data folder does not exist when a case begins. An
// existing file is replaced, and the temporary stream closes before the function returns, so the
// file is complete for the next reader.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Used for inputs of several megabytes, hence the reserve. Repeat("ab", 3) gives "ababab"; zero
// times gives an empty string.
std::string Repeat(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

// Replaces the first `from` in `file` by `to`.
void Edit(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = Read(file);
    const auto at = text.find(from);
    // If the content changes and the pattern is gone, the case fails here instead of running on an
    // undamaged file. ASSERT leaves just this helper, not the test, so the test body asks
    // HasFatalFailure after the damage is done.
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    Write(file, text.replace(at, from.size(), to));
}

// ---- Ogg pages: edited in place, their checksums made right again, so only the field is wrong ----

uint32_t OggCrc(const std::string& page) {
    // The checksum Ogg uses: a CRC-32 taken from the highest bit down, starting at zero and with
    // no final inversion. The usual zip-style CRC-32 would give other values, and the damaged
    // field would then be hidden behind a checksum error.
    uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        // Bytes 22 to 25 hold the checksum itself and count as zero, so the result is the same
        // whatever stands there now.
        crc ^= uint32_t(uint8_t(i >= 22 && i < 26 ? 0 : page[i])) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Walks from page to page by their sizes. The fixed header is 27 bytes, its byte 26 says how many
// segment lengths follow, and those lengths add up to the body. Two segments of 255 and 10 bytes
// give 27 + 2 + 265 = 294, where the next page starts. The walk ends at the first place without
// "OggS" or without room for a header, and it expects pages that are whole.
std::vector<std::size_t> OggPageStarts(const std::string& ogg) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
        starts.push_back(at);
        std::size_t size = 27 + uint8_t(ogg[at + 26]);
        for (int i = 0; i < uint8_t(ogg[at + 26]); ++i) size += uint8_t(ogg[at + 27 + i]);
        at += size;
    }
    return starts;
}

// Header, segment table and body together, by the same sum as in OggPageStarts. `at` must be the
// start of a page.
std::size_t OggPageSize(const std::string& ogg, std::size_t at) {
    std::size_t size = 27 + uint8_t(ogg[at + 26]);
    for (int i = 0; i < uint8_t(ogg[at + 26]); ++i) size += uint8_t(ogg[at + 27 + i]);
    return size;
}

// Stores the checksum with its lowest byte first. It has to run after the last change to the page,
// and it covers that page alone.
void FixOggCrc(std::string& ogg, std::size_t at) {
    const uint32_t crc = OggCrc(ogg.substr(at, OggPageSize(ogg, at)));
    for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = char(crc >> (8 * i));
}

// The first byte after the header and the segment table: with one segment in the page that is at +
// 28.
std::size_t OggBody(const std::string& ogg, std::size_t at) { return at + 27 + uint8_t(ogg[at + 26]); }

// The page starts are found once, before the edit, and used again to renew the checksums, so
// `edit` must not change the length of the data. An ASSERT inside `edit` leaves just the lambda;
// the file is still written, but the failure is on record and stops the test body.
void EditOgg(const fs::path& file, const std::function<void(std::string& ogg, const std::vector<std::size_t>& pages)>& edit) {
    std::string ogg = Read(file);
    const auto pages = OggPageStarts(ogg);
    ASSERT_GE(pages.size(), 3u) << file;
    edit(ogg, pages);
    for (std::size_t at : pages) FixOggCrc(ogg, at);
    Write(file, ogg);
}

// Gives the number of a process that did exist and is now gone. Waiting for the child matters:
// until it is reaped, its number still belongs to a process entry and would look alive.
pid_t DeadPid() {
    const pid_t child = ::fork();
    // _exit leaves without running the exit handlers or flushing the output buffers that the child
    // copied from the test process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// ---- the table ----

struct Folders {
    fs::path content, data;
};

// One row of the table. A row that ends after its message starts the menu and asks for nothing
// more; a row ending in 2 starts scene 2; a row ending in 0, 1 starts the menu and then asks for
// scene 1 while it runs.
struct BadInput {
    const char* name;
    // Damages the copy of the game's content or its data folder.
    std::function<void(const Folders&)> damage;
    // Parts of the one line that reports it: the file, then what is wrong.
    std::vector<std::string> message;
    int start = 0;       // the scene started; it must run whatever the damage
    int thenLoad = -1;   // a scene asked for while it runs; a broken one leaves it running
};

// GoogleTest finds this by its name and shows the case by it; otherwise it would print the raw
// bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// Some rows put half a million characters into a single key or value, so a message that quoted its
// input in full would break this limit at once.
constexpr std::size_t kLongestLine = 400;

std::string SettingsFile(const Folders& f) { return (f.data / "settings.json").string(); }

// The names become test names, so they must be unique and made of letters, digits or underscores.
// The damage functions run later, inside their own test and on that test's folders. Error texts
// come from strerror, so the table follows the wording of the system it runs on.
const BadInput kCases[] = {
    // Settings: read at every start, so none of these may stop the game from starting.
    {"SettingsNumberTooLargeForADouble", [](const Folders& f) { Write(SettingsFile(f), R"({"lock": 1e400})"); },
     {"settings.json", "number is too large"}},
    {"SettingsNegativeNumberTooLarge", [](const Folders& f) { Write(SettingsFile(f), R"({"Concent": -1e400, "lock": 1})"); },
     {"settings.json", "number is too large"}},
    {"SettingsDeepArrays",
     [](const Folders& f) { Write(SettingsFile(f), "{\"lock\": " + Repeat("[", 100000) + Repeat("]", 100000) + "}"); },
     {"settings.json", "nested deeper than"}},
    {"SettingsDeepObjectsAfterAGoodKey",
     [](const Folders& f) { Write(SettingsFile(f), "{\"lock\": 1, \"x\": " + Repeat("{\"a\":", 100000) + "1" + Repeat("}", 100000) + "}"); },
     {"settings.json", "nested deeper than"}},
    {"SettingsLargestUnsignedInteger", [](const Folders& f) { Write(SettingsFile(f), R"({"lock": 18446744073709551615})"); },
     {"settings.json", "\"lock\" is outside the 32-bit range"}},
    {"SettingsLongTextValue", [](const Folders& f) { Write(SettingsFile(f), "{\"lock\": \"" + Repeat("x", 500000) + "\"}"); },
     {"settings.json", "\"lock\" is not a whole number"}},
    {"SettingsLongKeyWithLineBreaks",
     [](const Folders& f) { Write(SettingsFile(f), "{\"" + Repeat("k\\n", 100000) + "\": 0.5}"); },
     {"settings.json", "is not a whole number"}},
    {"SettingsSyntaxErrorInALongToken", [](const Folders& f) { Write(SettingsFile(f), "{\"lock\": t" + Repeat("x", 500000) + "}"); },
     {"settings.json", "not valid JSON at line 1"}},
    {"SettingsFileTooLarge", [](const Folders& f) { Write(SettingsFile(f), "{" + Repeat(" ", 2 << 20) + "}"); },
     {"settings.json", "larger than"}},
    {"SettingsNamedPipe",
     [](const Folders& f) {
         // mkfifo does not create folders as Write does. Nobody opens the other end of the pipe,
         // so an ordinary blocking open for reading would hang the start of the game.
         fs::create_directories(f.data);
         ASSERT_EQ(::mkfifo(SettingsFile(f).c_str(), 0600), 0);
     },
     {"settings.json", "is a named pipe", "leaving it alone"}},
    {"SettingsLinkToItself",
     [](const Folders& f) {
         fs::create_directories(f.data);
         // The target is read relative to the link's own folder, so the link names itself and
         // following it ends in ELOOP.
         fs::create_symlink("settings.json", SettingsFile(f));
     },
     {"settings.json", std::strerror(ELOOP), "new values are not saved"}},

    // Scene files: the menu is running when the broken selection scene is asked for.
    {"SceneNumberTooLargeForADouble",
     [](const Folders& f) { Edit(f.content / "scenes" / "1-selection.json", "\"position\": [", "\"position\": [1e400, "); },
     {"1-selection.json", "number is too large"}, 0, 1},
    {"SceneNegativeNumberTooLarge",
     [](const Folders& f) { Edit(f.content / "scenes" / "1-selection.json", "\"position\": [", "\"position\": [-1e400, "); },
     {"1-selection.json", "number is too large"}, 0, 1},
    {"SceneNumberTooLargeForAFloat",
     [](const Folders& f) { Edit(f.content / "scenes" / "1-selection.json", "\"position\": [", "\"position\": [1e300, 0], \"x\": ["); },
     {"1-selection.json", "object \"", "field \"position\"", "number out of range"}, 0, 1},
    {"SceneLargestUnsignedIntegerIsNotMinusOne",
     [](const Folders& f) {
         // The old value is not known here, so everything from the key up to the next comma or
         // brace is replaced. The new number is 2^64 - 1, whose bits read as -1 in a signed 64-bit
         // integer; it has to be refused as out of range and not taken for -1.
         const std::string text = Read(f.content / "scenes" / "1-selection.json");
         const auto at = text.find("\"sortingOrder\": ");
         const auto end = text.find_first_of(",}", at);
         Write(f.content / "scenes" / "1-selection.json",
               text.substr(0, at) + "\"sortingOrder\": 18446744073709551615" + text.substr(end));
     },
     {"1-selection.json", "field \"sortingOrder\"", "integer out of range"}, 0, 1},
    {"SceneChildrenNestedTooDeep",
     [](const Folders& f) {
         // Built from the inside out: Leaf is wrapped 30 times, with N29 outermost, which makes 31
         // objects in a line. The file stays valid JSON, and the expected message speaks of
         // children, unlike the next row's.
         std::string child = "{\"name\": \"Leaf\"}";
         for (int i = 0; i < 30; ++i) child = "{\"name\": \"N" + std::to_string(i) + "\", \"children\": [" + child + "]}";
         // The broken object goes in front of the scene's own first object, and the comma after it
         // keeps the array valid.
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [", "\"objects\": [" + child + ",");
     },
     {"1-selection.json", "children nested deeper than"}, 0, 1},
    {"SceneChildrenNestedFarTooDeep",
     [](const Folders& f) {
         // Each level opens an object and an array, so 50000 levels are 100000 brackets deep. Here
         // the expected message is the general one about nesting, with no word of children.
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [",
              "\"objects\": [" + Repeat("{\"name\": \"N\", \"children\": [", 50000) + Repeat("]}", 50000) + ",");
     },
     {"1-selection.json", "nested deeper than"}, 0, 1},
    {"SceneClickTargetNestedDeep",
     [](const Folders& f) {
         // Forty brackets are few enough to be read, so the button's own field has to refuse them.
         // The message describes the outermost array by its size and does not print what is
         // inside.
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [",
              "\"objects\": [{\"name\": \"B\", \"components\": [{\"type\": \"Button\", \"onClick\": {\"method\": \"Play\", \"target\": " +
                  Repeat("[", 40) + Repeat("]", 40) + "}}]},");
     },
     {"1-selection.json", "object \"B\"", "field \"onClick\"", "no object named an array of 1 item"}, 0, 1},
    {"SceneClickTargetNestedFarTooDeep",
     [](const Folders& f) {
         // The same field with 300000 brackets. No object or field is expected in the message this
         // time, because the nesting is refused for the file as a whole.
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [",
              "\"objects\": [{\"name\": \"B\", \"components\": [{\"type\": \"Button\", \"onClick\": {\"method\": \"Play\", \"target\": " +
                  Repeat("[", 300000) + Repeat("]", 300000) + "}}]},");
     },
     {"1-selection.json", "nested deeper than"}, 0, 1},
    {"SceneLongUnknownFieldName",
     [](const Folders& f) {
         // The \n is an escape inside the JSON, so the field name holds 100000 real line breaks
         // once read. The report must still be one short line.
         Edit(f.content / "scenes" / "1-selection.json", "\"name\": ", "\"" + Repeat("field\\n", 100000) + "\": 1, \"name\": ");
     },
     {"1-selection.json", "no such field"}, 0, 1},
    {"SceneFileTooLarge",
     [](const Folders& f) { Edit(f.content / "scenes" / "1-selection.json", "{", "{" + Repeat(" ", 5 << 20)); },
     {"1-selection.json", "larger than"}, 0, 1},
    {"SceneNamedPipe",
     [](const Folders& f) {
         // mkfifo fails on a path that exists, so the real scene file goes first.
         fs::remove(f.content / "scenes" / "1-selection.json");
         ASSERT_EQ(::mkfifo((f.content / "scenes" / "1-selection.json").c_str(), 0600), 0);
     },
     {"1-selection.json", "not a regular file"}, 0, 1},

    // Names in scenes that cannot be files, or would be files outside the content folder.
    {"ClipNameLongerThanAFileNameMay",
     [](const Folders& f) { Edit(f.content / "scenes" / "0-menu.json", "\"clip\": \"music-loop\"", "\"clip\": \"" + Repeat("m", 300) + "\""); },
     {"sound \"mmmm", std::strerror(ENAMETOOLONG)}},
    {"ClipNameLeavesTheContentFolder",
     [](const Folders& f) {
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [",
              R"("objects": [{"name": "Leak", "components": [{"type": "AudioSource", "clip": "../../../etc/passwd"}]},)");
     },
     {"1-selection.json", "object \"Leak\"", "field \"clip\"", "contains '..'", "inside the content folder"}, 0, 1},
    {"ClipNameIsAnAbsolutePath",
     [](const Folders& f) {
         // Joining an absolute path to a folder with std::filesystem drops the folder, so such a
         // name would not stay below the content folder by itself.
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [",
              R"("objects": [{"name": "Leak", "components": [{"type": "AudioSource", "clip": "/etc/passwd"}]},)");
     },
     {"1-selection.json", "object \"Leak\"", "field \"clip\"", "absolute path"}, 0, 1},
    {"ClickSoundLeavesTheContentFolder",
     [](const Folders& f) { Edit(f.content / "scenes" / "2-milking.json", "\"SoundClick\": \"", "\"SoundClick\": \"../"); },
     {"2-milking.json", "field \"SoundClick\"", "contains '..'"}, 0, 2},
    {"AnimationClipLeavesTheContentFolder",
     [](const Folders& f) {
         // Seen from the clips folder this path would land on the menu scene, still inside the
         // content folder. It is refused all the same, because of the '..' in it.
         Edit(f.content / "scenes" / "1-selection.json", "\"objects\": [",
              R"("objects": [{"name": "Leak", "components": [{"type": "Animator", "states": {"Idle": "../scenes/0-menu"}}]},)");
     },
     {"1-selection.json", "object \"Leak\"", "field \"states\"", "contains '..'"}, 0, 1},
    {"SceneStringsWithTerminalEscapes",
     [](const Folders& f) {
         Edit(f.content / "scenes" / "0-menu.json", "\"objects\": [",
              R"("objects": [{"name": "Cow\u001b[2J", "components": [{"type": "Animator", "defaultState": "Moo\u001b]0;owned\u0007\u009b"}]},)");
     },
     {"animator of \"Cow\\x1b[2J\"", "no state \"Moo\\x1b]0;owned\\x07\\x9b\""}},

    // Sounds that are not files: each is refused at once, never waited on.
    {"SoundIsALoopOfLinks",
     [](const Folders& f) {
         fs::remove(f.content / "sounds" / "music-loop.ogg");
         fs::create_symlink("music-loop.ogg", f.content / "sounds" / "music-loop.ogg");
     },
     {"sound \"music-loop\"", std::strerror(ELOOP)}},
    {"SoundIsALinkToADevice",
     [](const Folders& f) {
         fs::remove(f.content / "sounds" / "music-loop.ogg");
         // /dev/zero never ends, so a reader that goes on to the end of the file would not come
         // back.
         fs::create_symlink("/dev/zero", f.content / "sounds" / "music-loop.ogg");
     },
     {"music-loop.ogg", "not a regular file: a device"}},
    {"SoundIsANamedPipe",
     [](const Folders& f) {
         fs::remove(f.content / "sounds" / "music-loop.ogg");
         ASSERT_EQ(::mkfifo((f.content / "sounds" / "music-loop.ogg").c_str(), 0600), 0);
     },
     {"music-loop.ogg", "not a regular file: a named pipe"}},
    {"AnimationClipIsANamedPipe",
     [](const Folders& f) {
         // teat-idle belongs to the milking clips, so the rows that damage it start scene 2 and
         // not the menu.
         fs::remove(f.content / "clips" / "milking" / "teat-idle.json");
         ASSERT_EQ(::mkfifo((f.content / "clips" / "milking" / "teat-idle.json").c_str(), 0600), 0);
     },
     {"teat-idle.json", "not a regular file: a named pipe"}, 2},
    {"SpriteIsALoopOfLinks",
     [](const Folders& f) {
         fs::remove(f.content / "sprites" / "Menu" / "background.svg");
         fs::create_symlink("background.svg", f.content / "sprites" / "Menu" / "background.svg");
     },
     {"background.svg", std::strerror(ELOOP)}},

    // Animation clips.
    {"ClipNumberTooLarge",
     [](const Folders& f) { Write(f.content / "clips" / "milking" / "teat-idle.json", R"({"length": 1e400, "tracks": []})"); },
     {"teat-idle.json", "number is too large"}, 2},
    {"ClipNestedTooDeep",
     [](const Folders& f) { Write(f.content / "clips" / "milking" / "teat-idle.json", Repeat("[", 100000) + Repeat("]", 100000)); },
     {"teat-idle.json", "nested deeper than"}, 2},
    {"ClipEventArgumentBeyondUnsigned64",
     [](const Folders& f) {
         // 2^64 - 1 still fits an unsigned 64-bit integer, so the number can be read without loss
         // and has to be stopped by the 32-bit rule.
         Write(f.content / "clips" / "milking" / "teat-idle.json",
               R"({"length": 1, "events": [{"time": 0.5, "method": "X", "argument": 18446744073709551615}]})");
     },
     {"teat-idle.json", "\"argument\" must be a 32-bit integer"}, 2},

    // Sprites: sizes come from the headers, so a header may not ask for absurd pictures.
    {"PngOfGiganticSize",
     [](const Folders& f) {
         // The SVG is taken away so that the PNG of the same name is the one used for this sprite.
         fs::remove(f.content / "sprites" / "Menu" / "background.svg");
         std::string png = "\x89PNG\r\n\x1A\n";
         // The length of 21 is given because the literal holds zero bytes: 4 for the chunk length,
         // 4 for IHDR and 13 for its data. Width and height are both 0xFFFF, or 65535; at four
         // bytes a pixel the picture would need about 17 GB.
         png += std::string("\0\0\0\x0DIHDR\0\0\xFF\xFF\0\0\xFF\xFF\x08\x06\0\0\0", 21);
         // Zeros follow in place of the picture data, so the size has to be refused from the
         // header.
         Write(f.content / "sprites" / "Menu" / "background.png", png + std::string(100, '\0'));
     },
     {"background.png", "65535 x 65535 pixels"}},
    {"SvgOfAbsurdSize",
     [](const Folders& f) { Edit(f.content / "sprites" / "Menu" / "background.svg", "width=\"1770\"", "width=\"1e30\""); },
     {"background.svg", "larger than"}},
    {"SvgFileTooLarge",
     [](const Folders& f) {
         // The padding is a comment before the closing tag, so the picture stays well-formed and
         // its file size of over 5 MiB is the one thing wrong.
         Edit(f.content / "sprites" / "Menu" / "background.svg", "</svg>", "<!--" + Repeat("x", 5 << 20) + "--></svg>");
     },
     {"background.svg", "larger than"}},

    // Sounds: lengths come from the headers; files that the decoders refuse are refused here too.
    {"OggWithoutChannels",
     [](const Folders& f) {
         // The first Vorbis packet begins with a type byte, the six letters "vorbis" and a
         // four-byte version, so the channel count is byte 1 + 6 + 4 = 11 of the first page's
         // body.
         EditOgg(f.content / "sounds" / "music-loop.ogg",
                 [](std::string& ogg, const auto& pages) { ogg[OggBody(ogg, pages[0]) + 11] = 0; });
     },
     {"music-loop.ogg", "has no channels"}},
    {"OggOfTwoToTheSixtyTwoSamples",
     [](const Folders& f) {
         EditOgg(f.content / "sounds" / "music-loop.ogg", [](std::string& ogg, const auto& pages) {
             const uint64_t granule = uint64_t(1) << 62;
             // The sample position is an eight-byte field at offset 6 of a page, lowest byte
             // first. In the last page it gives the length of the whole stream, so changing this
             // one page is enough.
             for (int i = 0; i < 8; ++i) ogg[pages.back() + 6 + i] = char(granule >> (8 * i));
         });
     },
     {"music-loop.ogg", "longer than"}},
    {"OggWithADamagedSetUpHeader",
     [](const Folders& f) {
         EditOgg(f.content / "sounds" / "music-loop.ogg", [](std::string& ogg, const auto&) {
             // A type byte of 5 before "vorbis" marks the set-up packet. The search for "BCV"
             // starts from there, so the same letters earlier in the file cannot be hit.
             const auto setup = ogg.find("\x05vorbis");
             ASSERT_NE(setup, std::string::npos);
             const auto sync = ogg.find("BCV", setup); // the first codebook's sync pattern
             ASSERT_NE(sync, std::string::npos);
             // Three letters replace three, which keeps the page starts valid for the checksums
             // that EditOgg renews afterwards.
             ogg.replace(sync, 3, "BCX");
         });
     },
     {"music-loop.ogg", "damaged Vorbis set-up header"}},
    {"WavWithoutChannels",
     [](const Folders& f) {
         fs::remove(f.content / "sounds" / "music-loop.ogg");
         // A bare 44-byte header with an empty data chunk; the length is given because of the zero
         // bytes in it. The other fields agree with one another, 44100 Hz with 16 bits and 2 bytes
         // a frame, and the channel count is 0.
         std::string wav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0", 44);
         Write(f.content / "sounds" / "music-loop.wav", wav);
     },
     {"music-loop", "no channels"}},
};

// Runs each row on its own copy of the content, in a temporary folder named after the run and the
// row, so damage never touches the source files or another case. SetUp stops short of starting the
// game: the test must do the damage first and call Start afterwards, since settings are read at
// the start.
class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    void SetUp() override {
        std::string name = GetParam().name;
        root = fs::temp_directory_path() / ("cp-bad-input-" + cp::test::RunName() + "-" + name);
        fs::remove_all(root);
        // The data folder is named but not created, so rows that leave the settings alone start
        // without a settings file.
        folders = {root / "content", root / "data"};
        fs::create_directories(root);
        fs::copy(CHILLY_SOURCE_CONTENT, folders.content, fs::copy_options::recursive);
        RegisterPlatformComponents();
        RegisterGameComponents();
        SetLogEcho(false);
        // The log outlives a single test, and lines from the case before would otherwise be
        // counted as this one's reports.
        ClearLog();
    }
    void TearDown() override {
        // The runtime goes first, while its files are still there, and the folder is deleted after
        // it.
        runtime.reset();
        fs::remove_all(root);
        SetLogEcho(true);
    }
    void Start() {
        RuntimeConfig config;
        config.contentDir = folders.content;
        config.settingsFile = folders.data / "settings.json";
        config.deterministicLoads = true;
        runtime = std::make_unique<Runtime>(config);
    }
    // Steps in fixed sixtieths of a second, so Play(2) is 120 frames whatever the speed of the
    // machine. The draw list is built and thrown away, so damaged pictures also pass through the
    // drawing code without a window.
    void Play(double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            runtime->Frame(1.0 / 60, {});
            (void)BuildDrawList(*runtime);
        }
    }

    fs::path root;
    Folders folders;
    std::unique_ptr<Runtime> runtime;
};

TEST_P(BadInputTest, IsReportedInOneShortLineAndTheGamePlaysOn) {
    const BadInput& bad = GetParam();
    bad.damage(folders);
    // An ASSERT in a damage function returns from that function alone. Without this check the game
    // would run on content that was never damaged.
    if (HasFatalFailure()) return;

    Start();
    ASSERT_TRUE(runtime->LoadSceneNow(bad.start)) << "the scene starts whatever the damage";
    Play(2);
    if (bad.thenLoad >= 0) {
        // This only asks for the scene; the outcome shows while the frames of the next line run. A
        // broken scene must leave the index at bad.start, so a row ending in 0, 1 still expects 0.
        runtime->LoadScene(bad.thenLoad);
        Play(1);
    }
    EXPECT_EQ(runtime->sceneIndex(), bad.start) << "the scene is still running";
    EXPECT_TRUE(runtime->Find("Main Camera")) << "with its objects";

    // Collects the lines that hold every part of the message. None means the damage went
    // unreported or its message was split over several lines; two or more mean it was repeated, as
    // a report made in each frame would be.
    std::vector<std::string> reports;
    for (const auto& line : LogLines()) {
        EXPECT_LE(line.text.size(), kLongestLine) << line.text.substr(0, 200);
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text.substr(0, 200);
        // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
        // ordinary UTF-8 text would count as control characters.
        EXPECT_TRUE(std::none_of(line.text.begin(), line.text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            << "no control character reaches a terminal: " << line.text.substr(0, 200);
        bool all = true;
        for (const auto& part : bad.message) all = all && line.text.find(part) != std::string::npos;
        if (all) reports.push_back(line.text);
    }
    // The text after << is evaluated only when the check fails, so the log is not put together for
    // a passing case. Its lines are cut to the limit, in case an overlong one is the reason.
    EXPECT_EQ(reports.size(), 1u) << "one line with every part of the message; the log was:\n" << [] {
        std::string all;
        for (const auto& line : LogLines()) all += line.text.substr(0, kLongestLine) + "\n";
        return all;
    }();

    // Settings go on working, except over something that is not a settings file (a pipe, a link
    // that leads nowhere).
    const fs::path settingsFile = folders.data / "settings.json";
    const fs::file_type was = fs::symlink_status(settingsFile).type();
    struct stat st {};
    // stat follows links, while symlink_status above looks at the link itself. A pipe is found but
    // is not a regular file, and a link to itself fails with ELOOP, so both count as not a file. A
    // missing file fails with another error and does not count: SetInt is expected to create it.
    const bool notAFile = ::stat(settingsFile.c_str(), &st) == 0 ? !S_ISREG(st.st_mode) : errno == ELOOP;
    // The result tells whether the value reached the file. The value itself must be there to read
    // on the next line in either case, so the game can go on with settings it cannot save.
    EXPECT_EQ(runtime->settings().SetInt("lock", 1), !notAFile);
    EXPECT_EQ(runtime->settings().GetInt("lock"), 1);
    // A pipe or link must still be of the same kind after the attempt. Otherwise a new Settings
    // object reads the value back from disk, which shows that even a damaged file was replaced by
    // a readable one.
    if (notAFile) EXPECT_EQ(fs::symlink_status(settingsFile).type(), was) << "left alone";
    else EXPECT_EQ(Settings(settingsFile).GetInt("lock"), 1);
}

// Uses the row's name as the suffix, so a single row can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, ::testing::ValuesIn(kCases), [](const auto& test) { return std::string(test.param.name); });

// ---- settings writes ----

class SettingsFileTest : public ::testing::Test {
protected:
    // The folder name holds the run and the test, so tests running side by side do not see each
    // other's files. Unlike BadInputTest, no Runtime is made: these tests work on Settings
    // directly.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("cp-settings-writes-" + cp::test::RunName() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.json";
        SetLogEcho(false);
        ClearLog();
    }
    void TearDown() override {
        fs::remove_all(dir);
        SetLogEcho(true);
    }
    // directory_iterator gives names in no fixed order; sorting lets a test compare the list as a
    // whole.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir, file;
};

TEST_F(SettingsFileTest, TemporaryFilesOfEarlierWritesAreRemovedAtStart) {
    Write(file, R"({"lock": 1})");
    const std::string stale = "settings.json.tmp-" + std::to_string(DeadPid());
    // The parent process is sure to be alive during the test and is not the test itself, so its
    // file stands for a write still going on elsewhere.
    const std::string live = "settings.json.tmp-" + std::to_string(::getppid()); // a writer still running
    // The JSON is cut short, as an interrupted write would leave it.
    Write(dir / stale, R"({"lock": 2)");
    Write(dir / live, R"({"lock": 3})");
    Write(dir / "settings.json.tmp-notapid", "x");

    Settings settings(file);
    EXPECT_EQ(settings.GetInt("lock"), 1);
    // Of the three extra files only the one with the dead process number is gone; a suffix that is
    // not a number is left alone. Digits sort before letters, so the live file comes before
    // "notapid".
    EXPECT_EQ(Names(), (std::vector<std::string>{"settings.json", live, "settings.json.tmp-notapid"}));
}

TEST_F(SettingsFileTest, ValuesThatBelongTogetherLandInOneWrite) {
    Settings settings(file);
    ASSERT_TRUE(settings.SetInt("lock", 1));
    const auto before = fs::last_write_time(file);
    // A folder now sits at the temporary name this process writes to, so the file cannot be
    // created there and saving fails until the folder is removed.
    fs::create_directories(fs::path(file.string() + ".tmp-" + std::to_string(::getpid())));
    // With every write blocked, nothing of the pair may reach the file on its own.
    EXPECT_FALSE(settings.SetInts({{"ConsentSet", 1}, {"Concent", 1}}));
    // A new Settings object reads what is on disk, not what the first one holds in memory.
    EXPECT_EQ(Settings(file).Values(), (std::map<std::string, int32_t>{{"lock", 1}}));
    EXPECT_EQ(fs::last_write_time(file), before);
    fs::remove(fs::path(file.string() + ".tmp-" + std::to_string(::getpid())));
    // The failed SetInts kept its pair in memory, so Save can write both values now without their
    // being set again.
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(Settings(file).Values(), (std::map<std::string, int32_t>{{"Concent", 1}, {"ConsentSet", 1}, {"lock", 1}}));

    // The good key comes before the empty one on purpose: storing the entries one by one would
    // leave "a" behind, which the next line rules out.
    EXPECT_FALSE(settings.SetInts({{"a", 1}, {"", 2}})) << "a refused key stores none of them";
    EXPECT_FALSE(settings.HasKey("a"));
}

TEST_F(SettingsFileTest, NothingIsWrittenWhenNothingChanged) {
    Write(file, R"({"lock": 1})");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
        // The inner block ends the life of the object before the file is looked at again, so a
        // write made on destruction would be noticed as well.
        Settings settings(file);
        EXPECT_TRUE(settings.SetInt("lock", 1));
        EXPECT_TRUE(settings.SetInts({{"lock", 1}}));
        // Deleting a key that is not there counts as success, since the file already says what was
        // asked for.
        EXPECT_TRUE(settings.DeleteKey("absent"));
        EXPECT_TRUE(settings.Save()); // quitting, or going to the background
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // Replacing the file through a temporary one and a rename would give it a new inode even with
    // the same bytes, so this catches a needless write that comparing the text would miss.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was never replaced";
    EXPECT_EQ(Read(file), R"({"lock": 1})");
}

} // namespace
