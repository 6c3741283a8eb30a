#include "platform/Collation.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include <string>

namespace qnt {
namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

struct CompareCase {
    const char* a;
    const char* b;
    int standard;        // localizedStandardCompare
    int caseInsensitive; // localizedCaseInsensitiveCompare
};

TEST(CollationTest, FinderLikeOrder) {
    const CompareCase cases[] = {
        {"file2", "file10", -1, 1},                     // digit runs by value only in the standard order
        {"File2", "file10", -1, 1}, {"a", "B", -1, -1}, // case does not decide the letter order
        {"apple", "Apple", 1, 0}, // equal apart from case: fixed order, yet case-insensitively equal
        {"same", "same", 0, 0},     {"résumé", "resume", 1, 1}, // accents count
        {"ａｂｃ", "abc", 1, 0},                                // full-width letters equal the narrow ones
        {"第2章", "第10章", -1, 1}, {"", "a", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(Collation::localizedStandardCompare(c.a, c.b)), c.standard);
        EXPECT_EQ(sign(Collation::localizedStandardCompare(c.b, c.a)), -c.standard);
        EXPECT_EQ(sign(Collation::localizedCaseInsensitiveCompare(c.a, c.b)), c.caseInsensitive);
    }
}

TEST(CollationTest, InvalidUtf8ComparesByBytes) {
    const std::string bad = "b\xFF";
    EXPECT_LT(Collation::localizedStandardCompare("a", bad), 0);
    EXPECT_GT(Collation::localizedStandardCompare(bad, "B"), 0); // 'b' > 'B' as bytes
    EXPECT_EQ(Collation::localizedStandardCompare(bad, bad), 0);
    EXPECT_GT(Collation::localizedCaseInsensitiveCompare(bad, "B"), 0);
}

TEST(CollationTest, SortsTheSameOnManyThreads) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back((i % 2 ? "Item " : "item ") + std::to_string(i * 7 % 300));
    }
    auto sorted = [&names] {
        auto copy = names;
        std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
            return Collation::localizedStandardCompare(a, b) < 0;
        });
        return copy;
    };
    const auto expected = sorted();
    EXPECT_EQ(expected.front(), "item 0");
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result, &sorted] { result = sorted(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

TEST(CollationTest, SortKeysOrderAsTheStandardComparison) {
    // Every pair of these, compared through their keys, must come out as the comparison itself
    // says: the keys stand in for it when many names are sorted.
    const std::vector<std::string> names = {"file2",  "file10", "File2",     "a",    "B",        "apple",  "Apple",
                                            "résumé", "resume", "ａｂｃ",    "abc",  "第2章",    "第10章", "",
                                            "a b",    "a-b",    "Übersicht", "uber", "x.tar.gz", "x.tar",  "🎞 clip"};
    for (const auto& a : names) {
        for (const auto& b : names) {
            SCOPED_TRACE(a + " vs " + b);
            EXPECT_EQ(sign(Collation::standardSortKey(a).compare(Collation::standardSortKey(b))),
                      sign(Collation::localizedStandardCompare(a, b)));
        }
    }
    // A name that is not valid UTF-8 still gets a key of its own, after its readable neighbours.
    EXPECT_LT(Collation::standardSortKey("b"), Collation::standardSortKey("b\xFF"));
    EXPECT_NE(Collation::standardSortKey("b\xFE"), Collation::standardSortKey("b\xFF"));
}

TEST(CollationTest, CaseFoldingForMatching) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Report 2024.PDF", "report 2024.pdf"},
        {"Straße", "strasse"},
        {"STRASSE", "strasse"},
        {"ÜBERSICHT", "übersicht"},
        {"视频剪辑", "视频剪辑"},
        {"\xE2\x84\xAA", "k"}, // KELVIN SIGN
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Collation::caseFolded(c.text), c.folded) << c.text;
    }
}

} // namespace
} // namespace qnt
