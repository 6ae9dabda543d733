/*
 * Turns the text of a script line into words and the words into values. Nothing is kept between
 * calls, and text that does not fit is answered with false. ReadWrittenNumber tries ParseNumber
 * first, then the game's language, then its own English tables.
 */
#include "backend/headless/ScriptWords.h"

#include "platform/compat/FromChars.h"

#include <cctype>
#include <cmath>

#include "platform/Language.h"

namespace cp {

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (char ch : line) {
        if (quoted) {
            if (ch == '"') quoted = false;
            else cur += ch;
        } else if (ch == '"') {
            quoted = true;
            // Remembers that quotes were opened, so that "" still counts as a word though `cur`
            // stays empty.
            any = true;
        } else if (ch == '#') {
            // Inside quotes a # is kept, since the quoted branch comes first.
            break;
        } else if (ch == ' ' || ch == '\t' || ch == '\r') {
            if (any || !cur.empty()) out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += ch;
        }
    }
    // The last word has no blank after it to push it; an unclosed quote ends here too.
    if (any || !cur.empty()) out.push_back(cur);
    return out;
}

bool ParseNumber(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = compat::FromChars(b, e, out);
    // The whole text must be used up, so "12px" is refused.
    return r.ec == std::errc() && r.ptr == e;
}

bool ParseBool(const std::string& s, bool& out) {
    if (s == "true" || s == "1" || s == "yes") { out = true; return true; }
    if (s == "false" || s == "0" || s == "no") { out = false; return true; }
    return false;
}

bool ReadWrittenNumber(const std::string& text, long long& out) {
    double digits;
    if (ParseNumber(text, digits) && digits >= 0 && digits == std::floor(digits)) {
        out = static_cast<long long>(digits);
        return true;
    }
    if (int n; lang::ReadNumberWords(text, n)) {
        out = n;
        return true;
    }
    static const char* const kSmall[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                         "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                         "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
    static const char* const kTens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    std::string word;
    // `part` gathers the group below a thousand and `total` the finished thousands: "two thousand
    // three hundred and forty-seven" gives total 2000, then part 3, 300, 340, 347, so 2347.
    long long total = 0, part = 0;
    bool any = false;
    auto take = [&](const std::string& w) {
        if (w.empty() || w == "and") return true;
        for (int i = 0; i < 20; ++i)
            if (w == kSmall[i]) { part += i; return any = true; }
        for (int i = 0; i < 8; ++i)
            if (w == kTens[i]) { part += 20 + 10 * i; return any = true; }
        if (w == "hundred" && any) { part *= 100; return true; }
        if (w == "thousand" && any) { total += part * 1000; part = 0; return true; }
        return false;
    };
    // The added space makes the loop take the last word as well.
    for (char ch : text + " ") {
        if (ch == ' ' || ch == '-') {
            if (!take(word)) return false;
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
    }
    // Empty text or a lone "and" passes `take` without giving a number.
    if (!any) return false;
    out = total + part;
    return true;
}

} // namespace cp
