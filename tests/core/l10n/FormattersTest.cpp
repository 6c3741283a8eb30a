#include "l10n/Formatters.h"

#include "platform/UserDefaults.h"

#include "FreshDefaults.h"
#include "LocalDays.h"

#include <climits>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace qnt {
namespace {

using test::localNoon;
using test::utcMidnight;

TEST(FormattersTest, BytesInDecimalUnitsWithoutLocale) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {-5, "-5 B"},
        {1000, "1 KB"},
        {1600, "2 KB"},
        {999'999, "1000 KB"}, // the unit is chosen before rounding
        {1'000'000, "1.0 MB"},
        {1'250'000, "1.2 MB"},
        {1'234'567'890, "1.23 GB"},
        {999'999'999'999, "1000.00 GB"},
        {2'500'000'000'000, "2.50 TB"},
        {INT64_MAX, "9223372.04 TB"},
    };
    test::FreshDefaults fresh;
    UserDefaults::standard().set("appLanguage", "de"); // never localised: "." whatever the language
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formattedBytesShort(bytes), text) << bytes;
    }
}

TEST(FormattersTest, CountsGroupedWithCommas) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1'234'567, "1,234,567"},
        {-1'234, "-1,234"},
        {-999, "-999"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(formattedCount(count), text) << count;
    }
}

TEST(FormattersTest, OneLineTextMarksWhatWouldBreakOrHideTheLine) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"plain.txt", "plain.txt"},
        {"first\nsecond", "first⏎second"},
        {"first\rsecond", "first⏎second"},
        {"dos\r\n", "dos⏎⏎"},
        {"next\xC2\x85line", "next⏎line"},                  // NEL
        {"line\xE2\x80\xA8para\xE2\x80\xA9", "line⏎para⏎"}, // the Unicode separators
        {"col\tumn", "col⇥umn"},
        {"nul\0x"sv, "nul␀x"},
        {"\x1B[31mred", "␛[31mred"},
        {"bell\x07 unit\x1F", "bell␇ unit␟"},
        {"del\x7F", "del␡"},
        {"csi\xC2\x9B", "csi⍰"},
        {"\xC2\x80"
         "pad last\xC2\x9F",
         "⍰pad last⍰"}, // both ends of the C1 range
        // A byte that is no UTF-8 shows its value: unlike each other and unlike a real U+FFFD.
        {"x\xFF.bin", "x<FF>.bin"},
        {"x\xFE.bin", "x<FE>.bin"},
        {"x\uFFFD.bin", "x\uFFFD.bin"},
        {"cut\xE6\x96", "cut<E6><96>"},
        {"overlong\xC0\xAF", "overlong<C0><AF>"},
        {"surrogate\xED\xA0\x80", "surrogate<ED><A0><80>"},
        // What would turn the text's direction or take no room shows by its name.
        {"rlo\u202Egpj.exe", "rlo<RLO>gpj.exe"},
        {"\u200E\u200F\u061C", "<LRM><RLM><ALM>"},
        {"\u202A\u202B\u202C\u202D", "<LRE><RLE><PDF><LRO>"},
        {"\u2066\u2067\u2068\u2069", "<LRI><RLI><FSI><PDI>"},
        {"a\u200Bb\u200Cc\u200Dd\u2060e\uFEFF", "a<ZWSP>b<ZWNJ>c<ZWJ>d<WJ>e<BOM>"},
        {"\u200B", "<ZWSP>"},
        {"❤️\u200D🔥 🧑\u200Dx", "❤️\u200D🔥 🧑<ZWJ>x"}, // a joiner joins pictures only between them
        // A joiner or non-joiner of a script's spelling draws as the script draws it; where it
        // changes nothing that shows, two names would read alike: it is marked.
        {"\u0915\u094D\u200D\u0937", "\u0915\u094D\u200D\u0937"},             // Devanagari half form
        {"\u0915\u094D\u200C\u0937", "\u0915\u094D\u200C\u0937"},             // and its refusal
        {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", "\u0DC1\u0DCA\u200D\u0DBB\u0DD3"}, // Sinhala "ශ්‍රී"
        {"\u0D28\u0D4D\u200D", "\u0D28\u0D4D\u200D"},                         // a Malayalam chillu
        {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
         "\u2067\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645\u2069"},     // Persian
        {"\u0628\u064E\u200C\u0628", "\u2067\u0628\u064E\u200C\u0628\u2069"}, // a vowel mark between takes no part
        {"\u0628\u200D", "\u2067\u0628\u200D\u2069"},                         // a letter's joining form at the end
        {"\u0628\u200D\u0628", "\u2067\u0628<ZWJ>\u0628\u2069"},              // two letters that join anyway
        {"\u0627\u200C\u0628", "\u2067\u0627<ZWNJ>\u0628\u2069"},             // alef never joins what follows
        {"\u0915\u200D\u0937", "\u0915<ZWJ>\u0937"},                          // no virama to act on
        {"\u0915\u094D\u200Cx", "\u0915\u094D<ZWNJ>x"},                       // nothing of the script after it
        // A name that holds right-to-left letters or digits is isolated, so that it never trades places
        // with the path's others, in the direction of its first strong letter.
        {"/x/\u05D0/\u05D1.exe", "/x/\u2067\u05D0\u2069/\u2067\u05D1.exe\u2069"},
        {"\u05E9\u05DC\u05D5\u05DD.txt", "\u2067\u05E9\u05DC\u05D5\u05DD.txt\u2069"},
        {"/\u0661/\u0662", "/\u2066\u0661\u2069/\u2066\u0662\u2069"}, // Arabic digits: no strong letter
        {"\u05D0 ", "\u2067\u05D0␣\u2069"},
        {"تقرير Report.bin", "\u2067تقرير Report.bin\u2069"},
        {"Report تقرير.bin", "\u2066Report تقرير.bin\u2069"},
        {"2024 تقرير", "\u20672024 تقرير\u2069"}, // digits have no direction of their own
        {"/a/b تقرير", "/a/\u2066b تقرير\u2069"}, // the name's own first letter, not the path's
        {"报告 2024.pdf", "报告 2024.pdf"},
        {"Café\xC2\xA0ñ", "Café\xC2\xA0ñ"}, // a no-break space is no control
        {"📁 🧑‍💻 ✅", "📁 🧑‍💻 ✅"},
        // Spaces that would show as nothing at the ends are marked; those between stay.
        {"   ", "␣␣␣"},
        {" a", "␣a"},
        {"a ", "a␣"},
        {"a  b", "a  b"},
        {"  two  sides  ", "␣␣two  sides␣␣"},
        {"/data/names/ ", "/data/names/␣"},
        {"\xC2\xA0nbsp\xE3\x80\x80", "␣nbsp␣"}, // the no-break and the ideographic space too
        {" \tx\n ", "␣⇥x⏎␣"},                   // a control ends the run of spaces
        {"\xFF \xFF", "<FF> <FF>"},
    };
    for (const auto& [bytes, shown] : cases) {
        EXPECT_EQ(oneLineText(bytes), shown) << testing::PrintToString(std::string(bytes));
    }
    // Where the text is carried rather than shown, its ends are left alone.
    EXPECT_EQ(oneLineText(" a\tb ", EdgeSpaces::kept), " a⇥b ");
}

TEST(FormattersTest, DurationsFollowTheInterfaceLanguage) {
    struct Case {
        const char* language;
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {"en", 0.25, "250 ms"},     {"en", 0.9996, "1000 ms"},    {"en", -0.5, "-500 ms"},
        {"en", 59.96, "60.0 s"},    {"en", 1.15, "1.1 s"},        {"en", 60, "1 min 0 s"},
        {"en", 125.7, "2 min 5 s"}, {"en", 3725.9, "62 min 5 s"}, {"de", 2.5, "2,5 s"},
        {"fr", 12.25, "12,2 s"},    {"zh-Hans", 2.5, "2.5 秒"},   {"zh-Hans", 125.7, "2 分 5 秒"},
        {"ja", 0.25, "250 ミリ秒"}, {"ko", 125.7, "2분 5초"},
    };
    test::FreshDefaults fresh;
    for (const auto& c : cases) {
        UserDefaults::standard().set("appLanguage", c.language);
        EXPECT_EQ(formattedDuration(c.seconds), c.text) << c.language << " " << c.seconds;
    }
}

TEST(FormattersTest, DatesInTheInterfaceLanguagesMediumStyle) {
    // Noon of 2024-06-05 where the test runs: dates are the user's, in the user's time zone, and no
    // one instant falls on the same day from UTC-12 to UTC+14.
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::chrono::system_clock::time_point when = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    const std::pair<const char*, const char*> cases[] = {
        {"en", "Jun 5, 2024"}, {"zh-Hans", "2024年6月5日"}, {"zh-Hant", "2024年6月5日"},
        {"de", "05.06.2024"},  {"ja", "2024/06/05"},        {"en", "Jun 5, 2024"},
    };
    test::FreshDefaults fresh;
    for (const auto& [language, text] : cases) {
        UserDefaults::standard().set("appLanguage", language);
        EXPECT_EQ(formattedDate(when), text) << language;
    }
}

TEST(FormattersTest, DatesOfEveryYearAFileSystemStores) {
    struct Case {
        const char* language;
        std::int64_t year;
        unsigned month;
        unsigned day;
        const char* text;
    };
    const Case cases[] = {
        {"en", 2263, 6, 12, "Jun 12, 2263"},
        {"zh-Hans", 2400, 1, 1, "2400年1月1日"},
        {"de", 1600, 3, 1, "01.03.1600"},
        {"ja", 1500, 6, 1, "1500/06/01"},     // the Julian calendar would say 05/22
        {"en", 1582, 10, 10, "Oct 10, 1582"}, // a day the switch to the Gregorian calendar skipped
        {"en", 1, 1, 1, "Jan 1, 1"},
        {"en", 0, 7, 1, "Jul 1, 0"}, // 1 BC, as stat counts it
        {"zh-Hans", -43, 3, 15, "-43年3月15日"},
        {"de", -43, 3, 15, "15.03.-43"},
        {"en", 12'345, 7, 1, "Jul 1, 12345"},
        {"en", 200'000'000'000, 7, 1, "Jul 1, 200000000000"}, // farther than the calendar counts
        {"zh-Hant", -200'000'000'000, 7, 1, "-200000000000年7月1日"},
    };
    test::FreshDefaults fresh;
    for (const auto& c : cases) {
        UserDefaults::standard().set("appLanguage", c.language);
        EXPECT_EQ(formattedDate(FileTime(localNoon(c.year, c.month, c.day), 0)), c.text) << c.language << " " << c.year;
    }
    // The first and the last second there are: their years, whatever the time zone's day.
    UserDefaults::standard().set("appLanguage", "en");
    EXPECT_NE(formattedDate(FileTime(std::numeric_limits<std::int64_t>::max(), 999'999'999)).find("292277026596"),
              std::string::npos);
    EXPECT_NE(formattedDate(FileTime(std::numeric_limits<std::int64_t>::min(), 0)).find("-292277022657"),
              std::string::npos);
    // After a far date the language's own pattern is back.
    EXPECT_EQ(formattedDate(FileTime(localNoon(2024, 6, 5), 0)), "Jun 5, 2024");
}

// Beyond the calendar's own reach a date is still the local day of its moment: moments near
// midnight, UTC, fall on the day before or after wherever the zone is off UTC, and that day is the
// one the C library gives for them, a new year's included.
TEST(FormattersTest, FarDatesFallOnTheLocalDayOfTheirMoment) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t years[] = {2024, 150'000, 1'000'000, 2'000'000'000, -150'000, -1'000'000, -2'000'000'000};
    test::FreshDefaults fresh;
    UserDefaults::standard().set("appLanguage", "en");
    for (const std::int64_t year : years) {
        for (const std::int64_t moment :
             {utcMidnight(year, 1, 1) + 1'800, utcMidnight(year, 7, 1) + 43'200, utcMidnight(year + 1, 1, 1) - 1'800}) {
            const std::time_t probe = moment;
            struct tm local {};
            ASSERT_NE(::localtime_r(&probe, &local), nullptr) << moment;
            const std::string expected = std::string(months[local.tm_mon]) + " " + std::to_string(local.tm_mday) +
                                         ", " + std::to_string(std::int64_t{local.tm_year} + 1900);
            EXPECT_EQ(formattedDate(FileTime(moment, 0)), expected) << moment;
        }
    }
}

TEST(FormattersTest, DurationsOfNonFiniteValuesStayReadable) {
    test::FreshDefaults fresh;
    UserDefaults::standard().set("appLanguage", "en");
    EXPECT_EQ(formattedDuration(std::numeric_limits<double>::quiet_NaN()), "0 ms");
    EXPECT_EQ(formattedDuration(1e300), "153722867280912930 min 7 s");
    EXPECT_EQ(formattedDuration(std::numeric_limits<double>::infinity()), "153722867280912930 min 7 s");
}

} // namespace
} // namespace qnt
