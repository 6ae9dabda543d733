/*
 * Finds a sprite's file and reads its size and borders from the text or header bytes.
 * ReadSpriteInfo checks the path, picks the SVG or else the PNG, loads a bounded number of bytes
 * with ReadFileStart and hands them to ReadSvg or ReadPng, which fill in the SpriteInfo. These
 * readers put the end of a sentence into `problem`, and ReadSpriteInfo sets the file's name before
 * it. SpriteLibrary::Find keeps each result, failures included, so a path is looked up on disk
 * once.
 */
#include "platform/SpriteInfo.h"

#include "platform/InputFile.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/compat/FromChars.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp {
namespace {

// The PNG signature and the IHDR chunk up to the height: all that is needed of a PNG.
constexpr std::size_t kPngHeadSize = 24;
// A picture decoded whole costs 4 bytes a pixel: these keep one sprite below 64 MB.
constexpr uint32_t kMaxPngSide = 8192;
constexpr uint64_t kMaxPngPixels = 4096ull * 4096ull;
// 10,000 world units: a thousand views. Larger is a broken file, and would overflow pixel sizes.
constexpr float kMaxSvgUnits = 1e6f;

// Only the root start tag is needed, so a small scanner of the XML prolog does the job
// without pulling in an XML library for the whole tree.
struct RootTag {
    std::string name;
    std::map<std::string, std::string> attributes;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips everything before the first element, then collects that element's attributes as raw text,
// with entities left undecoded. On failure `problem` is set and nothing is returned.
std::optional<RootTag> ReadRootTag(const std::string& text, std::string& problem) {
    // A UTF-8 byte order mark is three bytes long and would otherwise be taken for text before the
    // root.
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    auto skipPast = [&](const char* end) {
        std::size_t at = text.find(end, i);
        // An unclosed construct moves `i` to the end of the text, so the next pass reports a
        // missing root element instead of looping.
        i = at == std::string::npos ? text.size() : at + std::char_traits<char>::length(end);
    };
    for (;;) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != '<') {
            problem = "has no root element (not an SVG file?)";
            return std::nullopt;
        }
        if (text.compare(i, 2, "<?") == 0) skipPast("?>");
        else if (text.compare(i, 4, "<!--") == 0) skipPast("-->");
        else if (text.compare(i, 2, "<!") == 0) {
            // A DOCTYPE, possibly with an internal subset in brackets.
            std::size_t close = text.find_first_of("[>", i);
            // Declarations inside the brackets have '>' characters of their own, so the search for
            // the closing one must start after the ']'.
            if (close != std::string::npos && text[close] == '[') close = text.find("]", close);
            i = close == std::string::npos ? text.size() : close;
            skipPast(">");
        } else break;
    }

    RootTag tag;
    std::size_t start = ++i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
    tag.name = text.substr(start, i - start);
    const std::size_t colon = tag.name.find(':');
    // A namespace prefix is dropped before comparing, so <svg:svg> passes as well as <svg>.
    if ((colon == std::string::npos ? tag.name : tag.name.substr(colon + 1)) != "svg") {
        problem = "has root element <" + OneLine(tag.name) + ">, not <svg>";
        return std::nullopt;
    }
    for (;;) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        // Either character ends the tag, so a self-closing root is accepted and the rest of the
        // file is not looked at.
        if (i < text.size() && (text[i] == '>' || text[i] == '/')) return tag;
        start = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>') ++i;
        std::string name = text.substr(start, i - start);
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (name.empty() || i >= text.size() || text[i] != '=') break;
        ++i;
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) break;
        // The value runs to the same kind of quote that opened it, so the other kind may stand
        // inside.
        const std::size_t end = text.find(text[i], i + 1);
        if (end == std::string::npos) break;
        // If an attribute is repeated, the last value wins.
        tag.attributes[name] = text.substr(i + 1, end - i - 1);
        i = end + 1;
    }
    problem = "has a broken or unfinished <svg> start tag";
    return std::nullopt;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool ParseFloat(std::string_view text, float& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = compat::FromChars(text.data(), text.data() + text.size(), out);
    // The whole text must be used up, so "12abc" fails although it starts with a number. Infinity
    // and NaN are refused here, which lets callers compare the result without further checks.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(out);
}

// A list of numbers separated by spaces and/or commas, as SVG writes them.
bool ParseNumbers(const std::string& text, std::size_t count, std::vector<float>& out) {
    out.clear();
    std::string item;
    std::istringstream in(text);
    for (std::string part; in >> part;) {
        std::istringstream pieces(part);
        // Spaces have split the text already and commas split each part again; empty pieces are
        // skipped. "0, 0 100,50" becomes the parts "0,", "0" and "100,50", and so four numbers.
        while (std::getline(pieces, item, ','))
            if (!item.empty()) {
                float value;
                if (!ParseFloat(item, value)) return false;
                out.push_back(value);
            }
    }
    return out.size() == count;
}

std::string Quote(const std::filesystem::path& p) { return std::string(1, '\'').append(p.string()).append(1, '\''); }

// Reads up to `limit` bytes of a regular file; false with `problem` set otherwise. Never blocks
// on a named pipe.
bool ReadFileStart(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& problem) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    // Asking the open descriptor rather than the path makes sure that the file checked is the one
    // read.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    else if (!S_ISREG(st.st_mode)) problem = "cannot be read (not a regular file)";
    ok = ok && S_ISREG(st.st_mode);
    char buffer[4096];
    // One read may return less than asked for, so this goes on until the limit or the end of the
    // file. `out` is appended to and its size counts against the limit, so callers pass it in
    // empty.
    while (ok && out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - out.size()));
        // A signal that interrupts the read is no error; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot be read (") + std::strerror(errno) + ")";
            ok = false;
        }
        // Zero means the end of the file and leaves `ok` true: a file shorter than the limit is a
        // success, and the caller judges whether it is long enough.
        if (n <= 0) break;
        out.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return ok;
}

bool ReadSvg(const std::string& text, SpriteInfo& info, std::string& problem) {
    const auto tag = ReadRootTag(text, problem);
    if (!tag) return false;
    auto attribute = [&](const char* name) -> const std::string* {
        auto it = tag->attributes.find(name);
        return it == tag->attributes.end() ? nullptr : &it->second;
    };

    std::vector<float> viewBox;
    // A missing viewBox is no error yet and leaves the vector empty, which `length` tests below.
    // One that is present must hold four numbers, even when width and height make it unnecessary.
    if (const std::string* box = attribute("viewBox"); box && !ParseNumbers(*box, 4, viewBox)) {
        problem = "has a viewBox \"" + OneLine(*box) + "\" that is not four numbers";
        return false;
    }
    // Takes one side from its attribute, or from the viewBox if the attribute is missing. With
    // viewBox="0 0 200 100" and width="50px" and no height, the sprite is 50 by 100. The range
    // checks after this apply to both sources.
    auto length = [&](const char* name, std::size_t boxIndex, float& out) {
        const std::string* value = attribute(name);
        if (!value) {
            if (viewBox.empty()) {
                problem = std::string("has neither a ") + name + " nor a viewBox";
                return false;
            }
            out = viewBox[boxIndex];
        } else {
            std::string_view number = Trim(*value);
            if (number.size() >= 2 && number.substr(number.size() - 2) == "px") number.remove_suffix(2);
            if (!ParseFloat(number, out)) {
                problem = std::string("has ") + name + "=\"" + OneLine(*value) + "\", which is not a plain or px number";
                return false;
            }
        }
        if (out <= 0) {
            problem = std::string("has a ") + name + " that is not positive";
            return false;
        }
        if (out > kMaxSvgUnits) {
            problem = std::string("has a ") + name + " larger than " + std::to_string(int64_t(kMaxSvgUnits)) + " units";
            return false;
        }
        return true;
    };
    // Entries 2 and 3 of a viewBox are its width and height; the first two are its origin. A bad
    // width ends the check, so its message is the one kept.
    if (!length("width", 2, info.widthUnits) || !length("height", 3, info.heightUnits)) return false;

    if (const std::string* slice = attribute("data-slice")) {
        std::vector<float> b;
        if (!ParseNumbers(*slice, 4, b) || b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0) {
            problem = "has data-slice=\"" + OneLine(*slice) + "\", which is not four non-negative numbers (left top right bottom)";
            return false;
        }
        // Needs both sizes, so it comes after them. Borders that just meet are allowed: left 10
        // and right 10 fit a sprite 20 units wide.
        if (b[0] + b[2] > info.widthUnits || b[1] + b[3] > info.heightUnits) {
            problem = "has data-slice=\"" + OneLine(*slice) + "\" borders larger than the sprite";
            return false;
        }
        info.borderLeft = b[0];
        info.borderTop = b[1];
        info.borderRight = b[2];
        info.borderBottom = b[3];
    }
    return true;
}

std::string PngSizeProblem(uint32_t width, uint32_t height) {
    // Both limits are inclusive: 8192 x 2048 is exactly 16777216 pixels and passes, while 8192 x
    // 2049 is refused although each side is within bounds. An empty string means that the size is
    // accepted.
    if (width <= kMaxPngSide && height <= kMaxPngSide && uint64_t(width) * height <= kMaxPngPixels) return {};
    return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than a sprite may have (" +
           std::to_string(kMaxPngSide) + " a side, " + std::to_string(kMaxPngPixels) + " in all)";
}

// Sets the size only; a PNG's borders keep their zero defaults, so it is not sliced.
bool ReadPng(const std::string& head, SpriteInfo& info, std::string& problem) {
    // Signature, then the IHDR chunk must come first: length 13, type, width and height (big-endian).
    static const std::string kSignature = "\x89PNG\r\n\x1A\n";
    // The length is tested first, since the comparisons and the reads up to byte 23 below rely on
    // it.
    if (head.size() < kPngHeadSize || head.compare(0, 8, kSignature) != 0 || head.compare(12, 4, "IHDR") != 0) {
        problem = "is not a PNG file (no PNG signature and IHDR header)";
        return false;
    }
    auto be32 = [&](std::size_t at) {
        // Each byte goes through uint8_t because a plain char may be signed, and a byte of 0x80 or
        // more would then spread its sign over the higher bits. The bytes 00 00 01 00 give 256.
        return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
               uint32_t(uint8_t(head[at + 2])) << 8 | uint32_t(uint8_t(head[at + 3]));
    };
    const uint32_t width = be32(16), height = be32(20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) {
        problem = "has an invalid PNG size";
        return false;
    }
    if (auto tooLarge = PngSizeProblem(width, height); !tooLarge.empty()) {
        problem = tooLarge;
        return false;
    }
    info.widthUnits = float(width);
    info.heightUnits = float(height);
    return true;
}

// Resource paths name files inside the sprites folder and nothing else.
bool CheckResourcePath(const std::string& path, std::string& error) {
    std::string why;
    constexpr std::size_t kMaxPathChars = 512;
    if (path.empty()) why = "it is empty";
    else if (path.size() > kMaxPathChars) why = "it is longer than " + std::to_string(kMaxPathChars) + " characters";
    else if (path.find('\0') != std::string::npos) why = "it contains a NUL character";
    else if (path.find('\\') != std::string::npos) why = "it contains a backslash (use '/')";
    else if (path.front() == '/') why = "it is an absolute path";
    else {
        // The added slash makes a trailing one show up: "a/" becomes "a//" and yields an empty
        // second part, which is refused. Without it getline would end after "a" and let the path
        // through.
        std::istringstream parts(path + "/");
        for (std::string part; std::getline(parts, part, '/');) {
            if (part == "..") why = "it contains '..'";
            else if (part.empty() || part == ".") why = "it has an empty or '.' part";
            if (!why.empty()) break;
        }
    }
    if (why.empty()) return true;
    std::string shown = path;
    // Only the copy for the message is changed, so that no NUL ends up in the error text.
    for (char& c : shown)
        if (c == '\0') c = '?';
    error = "sprite path \"" + OneLine(shown, 2 * kQuotedChars) + "\" is refused: " + why + "; it must name a file inside the sprites folder";
    return false;
}

} // namespace

std::optional<SpriteInfo> ReadSpriteInfo(const std::filesystem::path& spritesDir, const std::string& resourcePath,
                                         std::string& error) {
    // Must come before the paths are built, because joining an absolute path or one with ".." to
    // the folder could lead outside it.
    if (!CheckResourcePath(resourcePath, error)) return std::nullopt;
    SpriteInfo info;
    info.path = resourcePath;
    // The extension is appended to the text, not swapped in, so a name with a dot keeps it: "a.b"
    // becomes "a.b.svg".
    const std::filesystem::path svg = spritesDir / (resourcePath + ".svg");
    const std::filesystem::path png = spritesDir / (resourcePath + ".png");
    std::string problem;
    const PathState svgState = StateOf(svg, problem);
    // An SVG in any state but Missing is chosen, so one that is there but cannot be read is
    // reported instead of being passed over for a PNG of the same name.
    const bool isSvg = svgState != PathState::Missing;
    if (!isSvg && StateOf(png, problem) == PathState::Missing) {
        error = "sprite \"" + resourcePath + "\" not found: no " + Quote(svg) + " nor " + Quote(png);
        return std::nullopt;
    }
    info.file = isSvg ? svg : png;

    std::string text;
    // One byte more than allowed is asked for, so that an SVG over the limit shows by its length
    // without being read whole. A PNG needs only its head.
    if (!ReadFileStart(info.file, isSvg ? kMaxSvgBytes + 1 : kPngHeadSize, text, problem)) {
        error = "sprite " + Quote(info.file) + " " + problem;
        return std::nullopt;
    }
    if (isSvg && text.size() > kMaxSvgBytes) {
        error = "sprite " + Quote(info.file) + " is larger than " + std::to_string(kMaxSvgBytes) + " bytes";
        return std::nullopt;
    }
    if (!(isSvg ? ReadSvg(text, info, problem) : ReadPng(text, info, problem))) {
        error = "sprite " + Quote(info.file) + " " + problem;
        return std::nullopt;
    }
    return info;
}

const SpriteInfo* SpriteLibrary::Find(const std::string& resourcePath) {
    // A new entry starts as an empty optional and stays so if reading fails. Later calls find it
    // and return nullptr without another read or warning, so a file added or repaired afterwards
    // is not noticed by this library.
    auto [it, added] = cache_.try_emplace(resourcePath);
    if (added) {
        std::string error;
        it->second = ReadSpriteInfo(dir_, resourcePath, error);
        if (!it->second) LogWarning(error);
    }
    // Map entries do not move when others are added and none are erased here, so the pointer
    // handed out stays good.
    return it->second ? &*it->second : nullptr;
}

} // namespace cp
