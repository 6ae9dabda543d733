/*
 * Turns text into a JSON value or a one-line problem, and makes short quotations of values for
 * messages. ParseJsonInput first scans the nesting without recursion, and only then hands the text
 * to the library, whose exceptions it turns into phrases. LineAndColumn places a problem in the
 * text, and OneLine keeps whatever is quoted short and free of line breaks.
 */
#include "platform/JsonInput.h"

namespace cp {
namespace {

// The byte at which `text` first goes deeper than `maxDepth`, or npos. Strings are skipped,
// escapes included, so brackets inside them do not count.
std::size_t FirstTooDeep(std::string_view text, int maxDepth) {
    // Counts both kinds of bracket together and leaves matching them to the parser. With maxDepth
    // 2, "[[[" gives 2, the index of the third bracket.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::string LineAndColumn(std::string_view text, std::size_t offset) {
    // Columns count bytes, so a two-byte letter moves the column by two.
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

bool ParseJsonInput(std::string_view text, nlohmann::json& out, std::string& problem, int maxDepth) {
    if (const std::size_t at = FirstTooDeep(text, maxDepth); at != std::string_view::npos) {
        problem = "nested deeper than " + std::to_string(maxDepth) + " levels at " + LineAndColumn(text, at);
        return false;
    }
    try {
        // The assignment happens only when parse returns, so after a parse error `out` still holds
        // its earlier value.
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1 and uses 0 for an unknown place; LineAndColumn wants an
        // offset from 0.
        problem = "not valid JSON at " + LineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1);
    } catch (const nlohmann::json::out_of_range&) {
        problem = "a number is too large";
    } catch (const std::exception& e) {
        problem = "not readable (" + OneLine(e.what(), 2 * kQuotedChars) + ")";
    }
    return false;
}

std::string OneLine(std::string_view text, std::size_t maxChars) {
    const bool cut = text.size() > maxChars;
    if (cut) {
        text = text.substr(0, maxChars);
        // Never ends inside a UTF-8 sequence.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.remove_suffix(1);
        // The loop above removed the continuation bytes, so the lead byte they belonged to must go
        // as well.
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.remove_suffix(1);
    }
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (cut) out += "...";
    return out;
}

std::string JsonPreview(const nlohmann::json& value, std::size_t maxChars) {
    switch (value.type()) {
    case nlohmann::json::value_t::array:
        return value.empty() ? "[]" : "an array of " + std::to_string(value.size()) + (value.size() == 1 ? " item" : " items");
    case nlohmann::json::value_t::object:
        return value.empty() ? "{}" : "an object of " + std::to_string(value.size()) + (value.size() == 1 ? " key" : " keys");
    case nlohmann::json::value_t::string:
        // Reads the string in place: dump would throw on a string that is not valid UTF-8.
        return "\"" + OneLine(value.get_ref<const std::string&>(), maxChars) + "\"";
    default:
        return OneLine(value.dump(), maxChars);
    }
}

} // namespace cp
