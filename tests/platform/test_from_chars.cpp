// The floating-point reading that older libraries get (the browser build's) against the standard
// one: both must accept the same text, stop at the same character and give the same number.
#include "platform/compat/FromChars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

const char* const kTexts[] = {
    "0", "-0", "1", "42", "-17.5", ".5", "5.", "-.25", "3.14159", "1e3", "1E-3", "-2.5e+2", "6.02214076e23",
    "0.1", "0.30000000000000004", "1.17549435e-38", "3.4028235e38", "1.7976931348623157e308",
    // where a number ends
    "12abc", "1.5.6", "1e", "1e+", "2e-x", "3ex", "0x1A", "7 ", "1,5", "9-1",
    // refused at the first character
    "", "+1", " 1", "-", ".", "-.", "e5", "abc", "--1",
    // words
    "inf", "-inf", "INF", "infinity", "Infinity", "infinit", "nan", "NaN", "nan(123)", "nan(", "nanx",
    // too large for the type
    "1e39", "-1e39", "1e309", "-1e400",
};

// libc++ 13 (the browser build's) has no floating-point std::from_chars to compare with: there the
// comparisons are skipped, and run on the desktop.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
constexpr bool kStandardFloats = true;
template <class T> void ExpectSameAsStandard(const std::string& text) {
    SCOPED_TRACE(text);
    const char* b = text.data();
    const char* e = b + text.size();
    T mine = T(-123), standard = T(-123);
    const auto m = cp::compat::FromCharsByStrtod(b, e, mine);
    const auto s = std::from_chars(b, e, standard);
    EXPECT_EQ(m.ec, s.ec);
    EXPECT_EQ(m.ptr - b, s.ptr - b);
    if (std::isnan(standard)) EXPECT_TRUE(std::isnan(mine));
    else EXPECT_EQ(std::memcmp(&mine, &standard, sizeof(T)), 0) << mine << " vs " << standard; // -0 too
}
#else
constexpr bool kStandardFloats = false;
template <class T> void ExpectSameAsStandard(const std::string&) {}
#endif

TEST(FromChars, OlderLibrariesReadFloatsAsTheStandardDoes) {
    if (!kStandardFloats) GTEST_SKIP() << "this library has no floating-point std::from_chars to compare with";
    for (const char* text : kTexts) ExpectSameAsStandard<float>(text);
}

TEST(FromChars, OlderLibrariesReadDoublesAsTheStandardDoes) {
    if (!kStandardFloats) GTEST_SKIP() << "this library has no floating-point std::from_chars to compare with";
    for (const char* text : kTexts) ExpectSameAsStandard<double>(text);
}

TEST(FromChars, ReadsOnlyTheCharactersItIsGiven) {
    // The number goes on in memory past `last`: it is not read.
    const char text[] = "12.75e2";
    double value = 0;
    const auto r = cp::compat::FromCharsByStrtod(text, text + 4, value);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, text + 4);
    EXPECT_EQ(value, 12.7);
}

} // namespace
