/*
 * Checks how ScreenshotOptions::parse turns the command-line arguments, plus a delay text and a
 * content-size text given as its second and third parameters, into the staged screenshot: output
 * path, section, language, flags, capture delay and page size. A value is always the next argument
 * and must match exactly, the first occurrence of an option wins, and number parsing must give the
 * same result whatever the C locale is.
 */
#include "app/ScreenshotOptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using Args = std::vector<std::string>;

TEST(ScreenshotOptionsTest, ArgumentsTurnTheModeOnAndStageThePage) {
    const auto options = ScreenshotOptions::parse({"qnt", "--section", "overview", "--lang", "zh-Hans", "--snapshot",
                                                   "out.png", "--demo-scan", "--snapshot-sheet", "--cg-snapshot"},
                                                  nullptr, nullptr);
    EXPECT_EQ(options.outputPath, "out.png");
    EXPECT_EQ(options.section, AppSection::overview);
    EXPECT_EQ(options.language, AppLanguage::zhHans);
    EXPECT_EQ(options.languageRawValue, "zh-Hans");
    EXPECT_TRUE(options.demoScan);
    EXPECT_TRUE(options.captureSheet);
    EXPECT_TRUE(options.windowListCapture);
    // With no delay text the delay is 4000 ms, the same default an unreadable delay text falls
    // back to below.
    EXPECT_EQ(options.captureDelayMilliseconds(), 4000);
    EXPECT_FALSE(options.contentSize);
}

TEST(ScreenshotOptionsTest, MissingOrUnknownValuesAreIgnored) {
    struct Case {
        Args arguments;
        bool hasOutput;
        bool hasSection;
        bool hasLanguage;
    };
    const Case cases[] = {
        {{"qnt", "--snapshot"}, false, false, false},                                  // flag is last: mode off
        {{"qnt", "--snapshot", "a.png", "--section"}, true, false, false},             // no value
        {{"qnt", "--snapshot", "a.png", "--section", "Overview"}, true, false, false}, // case matters
        {{"qnt", "--lang", "klingon", "--snapshot", "a.png"}, true, false, false},
        {{"qnt", "--lang", "--snapshot", "a.png"}, true, false, false}, // the value is the next argument
        {{"qnt", "--section", "apps", "--section", "about"}, false, true, false},
    };
    for (const Case& c : cases) {
        const auto options = ScreenshotOptions::parse(c.arguments, nullptr, nullptr);
        // The last argument names the case in a failure, since the cases have no names of their
        // own.
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(options.outputPath.has_value(), c.hasOutput);
        EXPECT_EQ(options.section.has_value(), c.hasSection);
        EXPECT_EQ(options.language.has_value(), c.hasLanguage);
    }
    // Here there is no program name and "--section" is the first element, yet it is still read, so
    // the first element is scanned like any other; "apps" beats the later "about".
    EXPECT_EQ(ScreenshotOptions::parse({"--section", "apps", "--section", "about"}, nullptr, nullptr).section,
              AppSection::apps)
        << "the first occurrence counts";
    // The next argument is taken as the value even when it looks like an option, so this writes to
    // a file named "--snapshot".
    EXPECT_EQ(ScreenshotOptions::parse({"--snapshot", "--snapshot"}, nullptr, nullptr).outputPath, "--snapshot");
}

// Whole seconds only: "2.9" gives 2 s = 2000 ms, "0.5" gives 0, "1e1" gives 10 s; a leading space,
// a suffix, a negative number, inf, nan or an empty text all fall back to 4000; "1e300" is capped
// at 2147483 s, the largest whole number of seconds whose milliseconds fit in an int.
TEST(ScreenshotOptionsTest, DelayWaitsOnlyWholeSeconds) {
    const std::pair<const char*, int> cases[] = {
        {"2.9", 2000}, {"0", 0},     {"0.5", 0},   {"1e1", 10000}, {"abc", 4000}, {"", 4000},
        {" 2", 4000},  {"2s", 4000}, {"-1", 4000}, {"inf", 4000},  {"nan", 4000}, {"1e300", 2147483000},
    };
    const auto check = [&cases] {
        for (const auto& [text, milliseconds] : cases) {
            EXPECT_EQ(ScreenshotOptions::parse({}, text, nullptr).captureDelayMilliseconds(), milliseconds) << text;
        }
    };
    check();
    // The same under a locale whose decimal mark is a comma, where the toolkit leaves a German user.
    const test::ScopedLocale german("de_DE.UTF-8");
    // Run again under the comma locale, so a parser that followed the locale would misread "2.9"
    // and fail.
    check();
}

// The text is split on lowercase 'x' only and empty parts are dropped, so "x1440xx900x" still
// leaves two parts; exactly two must remain, each a finite number above zero, which rules out
// "1440X900", "0x900", "-1440x900" and "infx900".
TEST(ScreenshotOptionsTest, ContentSizeNeedsExactlyTwoPositiveNumbers) {
    using Size = std::optional<std::pair<double, double>>;
    const std::pair<const char*, Size> cases[] = {
        {"1440x900", std::pair{1440.0, 900.0}},
        {"x1440xx900x", std::pair{1440.0, 900.0}}, // empty parts are dropped
        {"1440.5x900", std::pair{1440.5, 900.0}},
        {"1440x", std::nullopt},
        {"1440x900x2", std::nullopt},
        {"1440X900", std::nullopt},
        {"widex900", std::nullopt},
        {"0x900", std::nullopt},
        {"-1440x900", std::nullopt},
        {"infx900", std::nullopt},
        {"", std::nullopt},
    };
    const auto check = [&cases] {
        for (const auto& [text, size] : cases) {
            // The standalone parser and the option built from the third parameter must agree on
            // every case.
            EXPECT_EQ(ScreenshotParsing::parseContentSize(text), size) << text;
            EXPECT_EQ(ScreenshotOptions::parse({}, nullptr, text).contentSize, size) << text;
        }
    };
    check();
    const test::ScopedLocale german("de_DE.UTF-8");
    check();
}

} // namespace
} // namespace qnt
