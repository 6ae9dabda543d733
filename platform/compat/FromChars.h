#pragma once
// std::from_chars for whole and floating-point numbers. Older libc++ (13, as emscripten 3.1
// ships it) reads only whole numbers: there, floating-point text is read by the same rules (no
// leading '+' or space, no hex; "inf" and "nan"; the end of the number in `ptr`) through strtod
// on the number's own characters, so that every build accepts and refuses the same text.
#include <charconv>
#include <system_error>
#include <type_traits>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace cp::compat {

namespace detail {
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool StartsWithWord(const char* p, const char* last, const char* word) {
    for (; *word; ++p, ++word)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}
// The end of the longest number at `first`, or `first` when none is there.
inline const char* NumberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (StartsWithWord(p, last, "infinity")) return p + 8;
    if (StartsWithWord(p, last, "inf")) return p + 3;
    if (StartsWithWord(p, last, "nan")) {
        const char* q = p + 3;
        if (q != last && *q == '(') {
            const char* r = q + 1;
            while (r != last && (IsDigit(*r) || *r == '_' || ((*r | 0x20) >= 'a' && (*r | 0x20) <= 'z'))) ++r;
            if (r != last && *r == ')') return r + 1;
        }
        return q;
    }
    const char* digitsFrom = p;
    while (p != last && IsDigit(*p)) ++p;
    bool any = p != digitsFrom;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && IsDigit(*p)) ++p;
        any = any || p != fraction;
    }
    if (!any) return first;
    if (p != last && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && IsDigit(*q)) ++q;
        if (q != exponent) p = q;
    }
    return p;
}
} // namespace detail

// The floating-point reading of older libraries (compiled everywhere, so that it is tested
// against the standard one where that exists).
template <class T> std::from_chars_result FromCharsByStrtod(const char* first, const char* last, T& value) {
    static_assert(std::is_floating_point_v<T>);
    const char* end = detail::NumberEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    errno = 0;
    char* stop = nullptr;
    T read;
    if constexpr (std::is_same_v<T, float>) read = std::strtof(text.c_str(), &stop);
    else if constexpr (std::is_same_v<T, double>) read = std::strtod(text.c_str(), &stop);
    else read = std::strtold(text.c_str(), &stop);
    if (stop != text.c_str() + text.size()) return {first, std::errc::invalid_argument};
    // Too large for T (a number that only loses digits at the small end is read as it rounds).
    if (errno == ERANGE && std::isinf(read)) return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc()};
}

template <class T> std::from_chars_result FromChars(const char* first, const char* last, T& value) {
    if constexpr (std::is_integral_v<T>) {
        return std::from_chars(first, last, value);
    } else {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        return std::from_chars(first, last, value);
#else
        return FromCharsByStrtod(first, last, value);
#endif
    }
}

} // namespace cp::compat
