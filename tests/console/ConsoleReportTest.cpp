// The pieces the console reports are built from: byte-count and fitted texts, test-file names,
// the self-test's argument rules, du's output, the tree checks and the dump listing.
#include "app/console/BtmParseMode.h"
#include "app/console/ConsoleSupport.h"
#include "app/console/FeatureTest.h"
#include "app/console/SelfTest.h"
#include "l10n/Formatters.h"
#include "model/FileNode.h"

#include "PeakMemory.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string_view>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// Appends text times times after reserving the whole length once; times 0 gives an empty string.
std::string repeatedText(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// The cases expect decimal units of 1000 and no fraction for bytes and KB, one decimal for MB and
// two from GB up, with trailing zeros dropped. For example 1'234'567 is 1.2 MB, while
// 1'230'000'000 is 1.23 GB and 1'200'000'000 is 1.2 GB. A value that rounds to 1000 of a unit is
// shown as 1 of the next: 999'999 is 999.999 KB, which gives "1 MB". Negative counts print as 0 B.
TEST(ConsoleSupportTest, ByteCountInDecimalUnits) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {-5, "0 B"},
        {0, "0 B"},
        {9, "9 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {4096, "4 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"}, // rounds up into the next unit
        {2'000'000, "2 MB"},
        {2'002'944, "2 MB"},
        {4'005'888, "4 MB"},
        {1'234'567, "1.2 MB"},
        {1'230'000'000, "1.23 GB"},
        {1'200'000'000, "1.2 GB"},
        {2'500'000'000'000, "2.5 TB"},
        {std::numeric_limits<std::int64_t>::max(), "9223.37 PB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(ConsoleSupport::byteCount(bytes), text) << bytes;
    }
}

// fitted measures width in UTF-16 code units, cuts a longer text, and pads a shorter one with
// spaces up to width.
TEST(ConsoleSupportTest, FittedCountsUtf16Units) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"abc", 5, "abc  "},
        {"abcdef", 3, "abc"},
        {"", 2, "  "},
        {"中文名字", 3, "中文名"},                        // one unit per character of the basic plane
        {"a😀b", 3, "a😀"},                                 // a character outside it takes two units
        {"a😀b", 2, "a "},                                 // and is never split
        {std::string("x\xffy"), 2, std::string("x\xff")}, // a stray byte counts as one unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsoleSupport::fitted(c.text, c.width), c.expected) << c.text << " " << c.width;
    }
    // A 40-character name cut to 34 shows that the cut keeps the first width units and adds no
    // marker.
    const std::string longName(40, 'n');
    EXPECT_EQ(ConsoleSupport::fitted(longName, 34), std::string(34, 'n'));
}

// Names from disk or from a dump reach the terminal only as text: every control character, every
// character that takes no room or turns the direction, and every byte that is not UTF-8 is
// written out; everything else is left as it is.
TEST(ConsoleSupportTest, PrintableWritesOutControlCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain name 中文 😀.txt", "plain name 中文 😀.txt"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
        {"\x1b[2J\x1b[31mred", "\\x1B[2J\\x1B[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xc2\x9b"
         "31m and \xc2\x85",
         "c1 \\u009B31m and \\u0085"},
        {"latin \xc2\xa0\xc3\xa9", "latin \xc2\xa0\xc3\xa9"},
        {"stray \xff\xfe and cut \xe4\xb8", "stray \\xFF\\xFE and cut \\xE4\\xB8"},
        {"back\\slash", "back\\slash"},
        {"rlo\u202Egpj.exe", "rlo\\u202Egpj.exe"},
        {"\u200Bzero\u2060width\uFEFF \u061C\u2066", "\\u200Bzero\\u2060width\\uFEFF \\u061C\\u2066"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        // PrintToString shows the input with its control bytes visible when a case fails.
        EXPECT_EQ(ConsoleSupport::printable(text), expected) << testing::PrintToString(text);
    }
}

// The form of a random (version 4) UUID in capitals: 8-4-4-4-12 hexadecimal digits, the
// version digit 4 and the variant digit one of 8, 9, A, B.
bool isUpperCaseRandomUuid(const std::string& text) {
    // Position 14 holds the version digit and position 19 the variant digit, and positions 8, 13,
    // 18 and 23 must be dashes.
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

TEST(ConsoleSupportTest, UuidsAreFreshAndUpperCase) {
    const std::string a = ConsoleSupport::newUuid();
    const std::string b = ConsoleSupport::newUuid();
    EXPECT_TRUE(isUpperCaseRandomUuid(a)) << a;
    EXPECT_NE(a, b);
    // The wrong forms each break one rule: lower-case digits, version 3, variant C, and one digit
    // short of 36 characters.
    for (const char* wrong : {"0123abcd-0000-4000-8000-000000000000", "01234567-0000-3000-8000-000000000000",
                              "01234567-0000-4000-C000-000000000000", "01234567-0000-4000-8000-00000000000"}) {
        EXPECT_FALSE(isUpperCaseRandomUuid(wrong)) << wrong;
    }
}

// TMPDIR is set both with and without a trailing slash, and both must give exactly one separator
// before the name.
TEST(ConsoleSupportTest, TemporaryPathJoinsWithOneSeparator) {
    test::TempDir dir;
    for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
        const test::ScopedEnvironment temporary("TMPDIR", folder);
        EXPECT_EQ(ConsoleSupport::temporaryPath("tarnivale-x"), dir.path() + "/tarnivale-x") << folder;
    }
}

// The expected options are the first argument that is an absolute path, otherwise "/Applications",
// and the value of the first "app=" argument, otherwise the default name. "~/Music" does not count
// as absolute, "app=" with nothing after it sets an empty name, and the order of "--selftest"
// among the arguments does not matter.
TEST(SelfTestOptionsTest, FirstAbsolutePathAndFirstAppName) {
    struct Case {
        std::vector<std::string> arguments;
        SelfTest::Options expected;
    };
    const std::vector<Case> cases{
        {{"/bin/qnt", "--selftest"}, {"/Applications", "Obsidian"}},
        {{"/bin/qnt", "--selftest", "~/Music"}, {"/Applications", "Obsidian"}},
        {{"/bin/qnt", "--selftest", "/data", "/other"}, {"/data", "Obsidian"}},
        {{"/bin/qnt", "app=Notes", "--selftest", "app=Other", "/data"}, {"/data", "Notes"}},
        {{"/bin/qnt", "--selftest", "app="}, {"/Applications", ""}},
        {{"/bin/qnt"}, {"/Applications", "Obsidian"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelfTest::parseOptions(c.arguments), c.expected) << ::testing::PrintToString(c.arguments);
    }
}

// The injected clock makes timing exact. A line is printed only once more than 800 ms have passed
// since the printer was made or since its last line. At 800 ms nothing is printed; at 801 ms a
// line is printed. Then 400 ms later nothing is printed, and 801 ms after that line another is
// printed.
TEST(SelfTestProgressTest, AtMostOneLinePerEightTenthsOfASecond) {
    auto clock = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    std::ostringstream out;
    SelfTest::ProgressPrinter printer(out, [&] { return clock; });
    ScanProgress progress;
    // The progress spans 2.5 s, which is the duration the printed line must show, whatever the
    // injected clock says.
    progress.startedAt = std::chrono::system_clock::time_point{} + std::chrono::hours(1);
    progress.finishedAt = progress.startedAt + std::chrono::milliseconds(2500);
    progress.files = 12345;
    progress.dirs = 67;
    progress.bytes = 1'500'000;

    const std::vector<std::pair<int, bool>> steps{
        {800, false}, {1, true}, // exactly 0.8 s after the start is not enough
        {400, false}, {401, true}, {5000, true},
    };
    std::size_t lines = 0;
    for (const auto& [advance, printed] : steps) {
        clock += std::chrono::milliseconds(advance);
        printer(progress);
        const std::string text = out.str();
        const auto count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(count, lines + (printed ? 1 : 0)) << "after " << advance << " ms";
        lines = count;
    }
    // The line reads: two spaces, the duration, the file count with thousands separators, the
    // directory count, and the bytes as byteCount writes them (1'500'000 gives 1.5 MB).
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')),
              "  " + formattedDuration(2.5) + "  文件 12,345  目录 67  1.5 MB");
}

// The cases expect the first non-empty tab-separated piece to be a plain decimal count, optionally
// signed '+', followed by at least one more piece, with the result in bytes (KiB times 1024).
// 9007199254740992 is 2^53; times 1024 it would be 2^63, one past the int64 maximum, so it is
// refused. A path that is not valid UTF-8 is also refused.
TEST(SelfTestDuTest, KibibytesOfTheFirstPiece) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"123\t/data\n", 123 * 1024},
        {"0\t/empty\n", 0},
        {"+7\t/x\n", 7 * 1024},
        {"\t\t42\t/x\n", 42 * 1024}, // empty pieces are dropped
        {"123\n", std::nullopt},     // one piece only
        {"", std::nullopt},
        {" 12\t/x\n", std::nullopt}, // spaces are not part of a number
        {"12k\t/x\n", std::nullopt},
        {"-\t/x\n", std::nullopt},
        {"99999999999999999999\t/x\n", std::nullopt},
        {"9007199254740992\t/x\n", std::nullopt}, // times 1024 does not fit
        {std::string("12\t/\xff\n"), std::nullopt},
    };
    for (const auto& [output, expected] : cases) {
        EXPECT_EQ(SelfTest::parseDuOutput(output), expected) << output;
    }
}

// du reports whole KiB, so the result is a multiple of 1024 and at least the 100,000 bytes
// written.
TEST(SelfTestDuTest, MeasuresARealFolder) {
    test::TempDir dir;
    test::writeFile(dir / "a.bin", std::string(100'000, 'a'));
    const auto bytes = SelfTest::directorySizeWithDU(dir.path());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GE(*bytes, 100'000);
    EXPECT_EQ(*bytes % 1024, 0);
}

// root (dir) -> a (dir) -> a1 (file), a2 (dir) ; b (file)
FileNode::Ptr sampleTree() {
    // The tree has five nodes. Its sizes are consistent: b holds 100, a holds its file of 400, and
    // a2 is empty.
    auto root = FileNode::makeDirectory("/root-of-test");
    auto a = FileNode::makeDirectory("a");
    auto a2 = FileNode::makeDirectory("a2");
    root->append(a);
    root->append(FileNode::makeFile("b", 100, 100, std::nullopt));
    a->append(FileNode::makeFile("a1", 400, 400, std::nullopt));
    a->append(a2);
    root->finalizeTree();
    return root;
}

TEST(SelfTestTreeTest, CountsEveryNodeWhateverTheDepth) {
    // The second tree is a single chain of 100,000 directories under a root, 100,001 nodes in all,
    // so that depth alone cannot break the count.
    EXPECT_EQ(SelfTest::countNodes(*sampleTree()), 5);
    auto root = FileNode::makeDirectory("/deep");
    auto current = root;
    for (int i = 0; i < 100'000; ++i) {
        auto next = FileNode::makeDirectory("d");
        current->append(next);
        current = next;
    }
    EXPECT_EQ(SelfTest::countNodes(*root), 100'001);
}

TEST(SelfTestTreeTest, ValidTreePassesSilently) {
    std::ostringstream out;
    EXPECT_TRUE(SelfTest::validateTotals(*sampleTree(), out));
    EXPECT_EQ(out.str(), "");
}

TEST(SelfTestTreeTest, FirstSmallDirectoryGetsTheOnlyWarning) {
    auto root = sampleTree();
    // The child order after finalizeTree is not relied on, so a is picked by name and a2 as the
    // directory among a's children.
    auto a = root->children.front()->name == "a" ? root->children.front() : root->children.back();
    a->size = 10; // smaller than its file of 400
    auto a2 = a->children.front()->isDirectory ? a->children.front() : a->children.back();
    a2->size = -1;                                           // the sum of a is 400 - 1
    // a2 is now wrong as well, with size -1 against a child of 5, yet the expected output holds
    // only the warning for a. That shows checking stops at the first small directory, which is
    // named by its full path from the root.
    a2->append(FileNode::makeFile("x", 5, 5, std::nullopt)); // also wrong, but deeper
    std::ostringstream out;
    EXPECT_FALSE(SelfTest::validateTotals(*root, out));
    EXPECT_EQ(out.str(), "  ⚠️ 总量异常 /root-of-test/a: 10 < 子项合计 399\n");
}

// Builds 25 records in the "Item N:" form with a display name and an identifier each.
TEST(BtmParseModeTest, CountAndAtMostTenRecordsInDumpOrder) {
    const std::string dump = [] {
        std::string text;
        for (int i = 1; i <= 25; ++i) {
            text += "Item " + std::to_string(i) + ":\nDisplay name: R" + std::to_string(i) + "\nIdentifier: id" +
                    std::to_string(i) + "\n";
        }
        return text;
    }();
    std::ostringstream out;
    EXPECT_EQ(BtmParseMode::run(dump, out), 0);
    std::istringstream lines(out.str());
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) {
        all.push_back(line);
    }
    // One count line plus ten records: the records after the tenth are counted but not listed.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all[0], "BTM parsed: 25");
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i)],
                  " - R" + std::to_string(i) + " |  |  | enabled=nil | id" + std::to_string(i));
    }
}

// Every field of the record holds terminal control bytes or a C1 character, and each must come out
// written in the same way printable writes them.
TEST(BtmParseModeTest, RecordTextsCannotDriveTheTerminal) {
    const std::string dump = "Item 1:\n"
                             "Display name: \x1b]0;owned\x07"
                             "Evil\x1b[2J\n"
                             "Developer Name: dev\x1b[31m\n"
                             "Type: app\xc2\x9b\n"
                             "Identifier: id\x08\x08\x08\n";
    std::ostringstream out;
    EXPECT_EQ(BtmParseMode::run(dump, out), 0);
    EXPECT_EQ(out.str(), "BTM parsed: 1\n"
                         " - \\x1B]0;owned\\x07Evil\\x1B[2J | dev\\x1B[31m | app\\u009B | enabled=nil | "
                         "id\\x08\\x08\\x08\n");
}

TEST(BtmParseModeTest, EmptyDumpPrintsOnlyTheCount) {
    std::ostringstream out;
    // Text without any "Item" header yields no records, only the count line.
    EXPECT_EQ(BtmParseMode::run("nothing to see\n", out), 0);
    EXPECT_EQ(out.str(), "BTM parsed: 0\n");
}

// A text of a record is shown up to 200 bytes, cut where a character ends, with "…" after it.
TEST(BtmParseModeTest, LongTextsAreCutAtAWholeCharacter) {
    // "Name:" and "Developer:" fill the same columns as "Display name:" and "Developer Name:" in
    // the other tests.
    const struct {
        std::string name;
        std::string shown;
    } rows[] = {
        {std::string(200, 'n'), std::string(200, 'n')},
        {std::string(201, 'n'), std::string(200, 'n') + "…"},
        {"a" + repeatedText("€", 100), "a" + repeatedText("€", 66) + "…"}, // the 67th would end at byte 202
        {repeatedText("é", 150), repeatedText("é", 100) + "…"},
    };
    // A name of exactly 200 bytes is kept whole. "€" takes three bytes, so "a" plus 66 of them
    // ends at byte 199, and a 67th would end at 202. "é" takes two bytes, so 100 of them end at
    // byte 200 exactly.
    for (const auto& row : rows) {
        std::ostringstream out;
        EXPECT_EQ(BtmParseMode::run("Item 1:\nName: " + row.name + "\nDeveloper: " + row.name + "\n", out), 0);
        EXPECT_EQ(out.str(), "BTM parsed: 1\n - " + row.shown + " | " + row.shown + " |  | enabled=nil | \n");
    }
}

// A dump near the size the mode reads (64 MiB) holding 4.5 million records, and one of nothing but
// line breaks: the mode prints the count and ten records, holding beside the dump no more than
// twice its size. One record whose texts fill the dump costs nothing beside it, however its texts
// grow when written out or lowered, and prints a short line.
TEST(BtmParseModeTest, AHugeDumpCostsAtMostTwiceItsSizeBesideIt) {
    // kText is 16 MiB, the size of the single text in each of the one-record dumps.
    constexpr std::size_t kText = 16u << 20;
    const struct {
        const char* what;
        std::function<std::string()> make;
        std::string countLine;
        long dumpsBeside; // the growth allowed, in dumps (beside a few MB)
    } dumps[] = {
        {"4.5 million records",
         [] {
             std::string text;
             // Each record is at most about 15 bytes ("#d\nurl:xxxxxx\n" plus an optional blank
             // line), so 66,000,000 bytes covers all 4.5 million of them.
             text.reserve(66'000'000);
             char record[32];
             for (unsigned i = 0; i < 4'500'000; ++i) {
                 const int length =
                     std::snprintf(record, sizeof record, "#%u\nurl:%06x\n%s", i % 10, i, i % 2 == 1 ? "\n" : "");
                 text.append(record, static_cast<std::size_t>(length));
             }
             return text;
         },
         "BTM parsed: 4500000", 2},
        {"only line breaks", [] { return std::string(63u << 20, '\n'); }, "BTM parsed: 0", 2},
        {"a name of control characters, each written out in four",
         [] { return "Item 1:\nName: " + std::string(kText, '\x01') + "\n"; }, "BTM parsed: 1", 0},
        {"a URL alone, which is also the record's name and id",
         [] { return "Item 1:\nURL: /" + std::string(kText, 'a') + "\n"; }, "BTM parsed: 1", 0},
        {"a status that is not ASCII",
         [] { return "Item 1:\nName: n\nStatus: " + repeatedText("É", kText / 2) + "\n"; }, "BTM parsed: 1", 0},
    };
    for (const auto& dump : dumps) {
        SCOPED_TRACE(dump.what);
        // The dump is built before PeakMemory starts measuring, so its own size is not part of the
        // growth.
        const std::string text = dump.make();
        std::ostringstream out;
        const test::PeakMemory peak;
        if (!peak.available()) {
            GTEST_SKIP() << "the kernel keeps no resettable record of the peak resident size here";
        }
        EXPECT_EQ(BtmParseMode::run(text, out), 0);
        const long growth = peak.growthMB();
        const std::string printed = out.str();
        EXPECT_EQ(printed.substr(0, printed.find('\n')), dump.countLine);
        // The expected line count follows from the count line: 1 when there are no records, 2 for
        // one record, and 11 otherwise (the count and ten records).
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), dump.countLine == "BTM parsed: 0"   ? 1
                                                                    : dump.countLine == "BTM parsed: 1" ? 2
                                                                                                        : 11);
        // However large a text is, the whole printed output stays under 16 KiB.
        EXPECT_LT(printed.size(), 16u << 10);
        const long dumpMB = static_cast<long>(text.size() >> 20);
        // The allowance is dumpsBeside times the dump's size in MiB, plus 4 MB. That comes to
        // twice the dump for the two large dumps and only 4 MB for the single-record ones.
        EXPECT_LE(growth, dump.dumpsBeside * dumpMB + 4) << "the dump holds " << dumpMB << " MB";
    }
}

TEST(FeatureTestSampleTest, BuiltInDumpHasItsShapeAndTwoRecords) {
    const std::string_view sample = FeatureTest::builtInDumpSample();
    // The sample's exact length and line count are pinned, and it must not end with a line break.
    EXPECT_EQ(sample.size(), 456u);
    EXPECT_EQ(std::count(sample.begin(), sample.end(), '\n'), 16);
    EXPECT_NE(sample.back(), '\n');
    std::ostringstream out;
    (void)BtmParseMode::run(sample, out);
    EXPECT_EQ(out.str(), "BTM parsed: 2\n"
                         " - Example Login | TEAM123 | app | enabled=true | com.example.login\n"
                         " - Disabled Helper |  |  | enabled=nil | com.example.helper\n");
}

} // namespace
} // namespace qnt
