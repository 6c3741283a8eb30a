/*
 * Checks formatText, which fills a printf-like format from a list of strings, integers, doubles
 * and Count values, and placeholdersOf, which lists a format's placeholders by argument index and
 * kind. The expectations pin down the specifiers that are understood: %@, %d, %ld, %lld, %f with
 * an optional precision, %% and positional n$ forms. They also pin down the decimal comma chosen
 * by locale code, and show that malformed formats are left standing as text and never reach past
 * the arguments.
 */
#include "l10n/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

TEST(TextFormatTest, FillsEachKindOfPlaceholder) {
    EXPECT_EQ(formatText("%@ 分 %@ 秒", {std::string("2"), std::string("5")}), "2 分 5 秒");
    EXPECT_EQ(formatText("%.1f s", {1.25}), "1.2 s"); // printf rounding of the binary value
    // 1.15 is stored just below 1.15 in binary, so it rounds down to 1.1 rather than up.
    EXPECT_EQ(formatText("%.1f s", {1.15}), "1.1 s");
    // Rounding may carry into a new digit: 999.6 at zero places becomes 1000.
    EXPECT_EQ(formatText("%.0f ms", {999.6}), "1000 ms");
    EXPECT_EQ(formatText("%.2f GB", {1.23456789}), "1.23 GB");
    EXPECT_EQ(formatText("%f", {0.5}), "0.500000");
    EXPECT_EQ(formatText("%d files, %ld, %lld", {std::int64_t{3}, std::int64_t{-4}, std::int64_t{5}}),
              "3 files, -4, 5");
    EXPECT_EQ(formatText("100%% of %@", {std::string("x")}), "100% of x");
    EXPECT_EQ(formatText("%@ and %@", {std::int64_t{7}, 2.5}), "7 and 2.5"); // numbers as text
    // An integer argument under %.1f is printed as a number with one decimal, so 3 becomes 3.0.
    EXPECT_EQ(formatText("%.1f", {std::int64_t{3}}), "3.0");
}

TEST(TextFormatTest, ACountPrintsAsItsDigits) {
    // Count::plain prints bare digits and Count::grouped puts a comma between each three digits,
    // so 1234 becomes 1,234; a minus sign stays ahead of the groups.
    EXPECT_EQ(formatText("%@ · %@", {Count::plain(1234), Count::grouped(1234)}), "1234 · 1,234");
    EXPECT_EQ(formatText("%@", {Count::grouped(-1234567)}), "-1,234,567");
    // Under the de code a Count still fills %d, and Count::plain(2) under %.1f takes the German
    // decimal comma, giving 2,0.
    EXPECT_EQ(formatText("%d|%.1f", {Count::grouped(5), Count::plain(2)}, "de"), "5|2,0");
}

TEST(TextFormatTest, PositionalArgumentsMayReorder) {
    // Positional indices start at 1: %2$@ takes the second argument, so the output reverses the
    // list, and one index may be used more than once.
    EXPECT_EQ(formatText("%2$@ / %1$@", {std::string("a"), std::string("b")}), "b / a");
    EXPECT_EQ(formatText("%1$@ %1$@", {std::string("x")}), "x x");
    // A positional form keeps its precision and kind: 2.25 is an exact binary tie and rounds to
    // 2.2, while %1$d takes the integer 4.
    EXPECT_EQ(formatText("%2$.1f|%1$d", {std::int64_t{4}, 2.25}), "2.2|4");
}

TEST(TextFormatTest, DecimalSeparatorFollowsTheLocaleCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "1.5 s"}, {"de", "1,5 s"},      {"fr", "1,5 s"},      {"es", "1,5 s"},          {"ja", "1.5 s"},
        {"ko", "1.5 s"}, {"zh-Hans", "1.5 s"}, {"zh-Hant", "1.5 s"}, {"xx-nonsense", "1.5 s"},
    };
    for (const auto& [code, expected] : cases) {
        // Only de, fr and es give a comma here; the other codes, including an unknown one, give a
        // point.
        EXPECT_EQ(formatText("%.1f s", {1.5}, code), expected) << code;
    }
    EXPECT_EQ(formatText("%@", {1.5}, "de"), "1.5"); // "%@" is not a localised number
}

TEST(TextFormatTest, HostileFormatsNeverReadPastTheArguments) {
    // Whatever a translation table holds, the result is made of the text and the arguments.
    const std::pair<const char*, const char*> cases[] = {
        {"%@ %@ %@", "a  "},            // placeholders beyond the arguments stay empty
        {"%s %n %x %p", "%s %n %x %p"}, // unknown specifiers stand as they are
        {"%9$@ %0$@ %1000$@", " %0$@ %1000$@"},
        {"%.1f", ""}, // a string where a number belongs
        {"%d", ""},
        {"%", "%"},
        {"abc%", "abc%"},
        {"%.", "%."},
        {"%.99999f", "%.99999f"}, // a precision beyond reason is not a specifier
        {"%5@", "%5@"},
        {"%l", "%l"},
    };
    for (const auto& [format, expected] : cases) {
        // Each format gets the single argument "a". In %9$@ %0$@ %1000$@ the index 9 is taken as a
        // placeholder with no argument behind it and prints empty, while 0 and 1000 are not taken
        // as indices and stay literal.
        EXPECT_EQ(formatText(format, {std::string("a")}), expected) << format;
    }
    // With no arguments at all, a placeholder yields nothing rather than failing.
    EXPECT_EQ(formatText("%@", {}), "");
    // A huge value at a large precision is printed in full: 1e300 has 301 integer digits, and the
    // point and 30 decimals add 31 more, 332 characters.
    EXPECT_EQ(formatText("%.30f", {1e300}).size(), 301u + 31u);
}

TEST(TextFormatTest, PlaceholdersIgnoreOrderButNotKind) {
    using P = FormatPlaceholder;
    // Each placeholder is reported as {argument index from 0, kind}, in argument order.
    EXPECT_EQ(placeholdersOf("%@ 分 %@ 秒"), (std::vector<P>{{0, '@'}, {1, '@'}}));
    // Positional indices are normalised, so a reordered translation compares equal to a key with
    // sequential placeholders.
    EXPECT_EQ(placeholdersOf("%2$@ min %1$@"), placeholdersOf("%@ 分 %@ 秒"));
    // %% is a literal and not a placeholder, and the precision does not enter the kind.
    EXPECT_EQ(placeholdersOf("100%% %.1f"), (std::vector<P>{{0, 'f'}}));
    // The kind and the number of placeholders both count: f differs from @, and two @ differ from
    // one.
    EXPECT_NE(placeholdersOf("%.1f 秒"), placeholdersOf("%@ s"));
    EXPECT_NE(placeholdersOf("%@ %@"), placeholdersOf("%@"));
    EXPECT_TRUE(placeholdersOf("plain % text").empty());
}

} // namespace
} // namespace qnt
