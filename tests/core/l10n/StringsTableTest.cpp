/*
 * Checks that StringsTable turns .strings text into entries and that it builds and splits the keys
 * of plural forms. parseEntries gives ordered key-value pairs, and parse gives a lookup table.
 * Malformed entries are dropped one at a time while parsing goes on, and plural keys join a key to
 * its categories after a "#".
 */
#include "l10n/StringsTable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

TEST(StringsTableTest, ParsesEntriesCommentsAndEscapes) {
    const std::string text = "\xEF\xBB\xBF/* header\n spanning lines */\n"
                             "\"a\" = \"1\";\n"
                             "// a line comment\n"
                             "\"quote \\\"x\\\"\" = \"back\\\\slash\\nnew\\tline\";\n"
                             "  \"spaced\"   =   \"v\"  ;  /* trailing */\n"
                             "\"uni\" = \"\\U4E2D\\u6587\";\n"
                             "\"two\" = \"x\"; \"on one line\" = \"y\";\n";
    // Entries come back in file order, so two on one line appear one after the other.
    const auto entries = StringsTable::parseEntries(text);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"a", "1"},           {"quote \"x\"", "back\\slash\nnew\tline"}, {"spaced", "v"}, {"uni", "中文"}, {"two", "x"},
        {"on one line", "y"},
    };
    EXPECT_EQ(entries, expected);
}

TEST(StringsTableTest, MalformedEntriesAreSkippedNotFatal) {
    const std::string text = "\"ok1\" = \"1\";\n"
                             "\"no semicolon\" = \"x\"\n"
                             "\n"
                             "garbage line\n"
                             "\"no value\" = ;\n"
                             "\"ok2\" = \"2\";\n"
                             "\"bad escape\" = \"\\U12\";\n"
                             "\"unterminated\" = \"abc";
    const auto table = StringsTable::parse(text);
    EXPECT_EQ(table.at("ok1"), "1");
    EXPECT_EQ(table.at("ok2"), "2");
    // A \U escape with too few hex digits loses only its backslash; the entry itself is kept.
    EXPECT_EQ(table.at("bad escape"), "U12");
    EXPECT_FALSE(table.contains("no value"));
    EXPECT_FALSE(table.contains("unterminated"));
    // Empty text, a comment never closed and a lone backslash each give an empty table, not an
    // error.
    EXPECT_TRUE(StringsTable::parse("").empty());
    EXPECT_TRUE(StringsTable::parse("/* never closed").empty());
    EXPECT_TRUE(StringsTable::parse("\\").empty());
    // An entry that lacks only its ";" does not take the next line with it.
    const auto next =
        StringsTable::parse("\"lost\" = \"1\"\n\"kept\" = \"2\";\n\"also\" = \"3\" junk;\n\"last\" = \"4\";");
    EXPECT_FALSE(next.contains("lost"));
    EXPECT_EQ(next.at("kept"), "2");
    // Text other than spaces before the ";" drops the entry, and reading picks up again with
    // "last".
    EXPECT_FALSE(next.contains("also"));
    EXPECT_EQ(next.at("last"), "4");
}

TEST(StringsTableTest, PluralFormKeysNameTheirKeyAndCategories) {
    // Categories follow the key after "#", joined by commas in the order given.
    EXPECT_EQ(StringsTable::pluralKey("%@ 个文件", {"one"}), "%@ 个文件#one");
    EXPECT_EQ(StringsTable::pluralKey("a · b", {"one", "other"}), "a · b#one,other");
    // Newlines and "%@" in the key do not stop the split, and the categories keep their written
    // order.
    const auto form = StringsTable::splitPluralKey("成功 %@ 项。\n\n%@#other,one");
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(form->key, "成功 %@ 项。\n\n%@");
    EXPECT_EQ(form->categories, (std::vector<std::string>{"other", "one"}));
    // The last "#" marks the form: a key may hold one itself.
    EXPECT_EQ(StringsTable::splitPluralKey("C# code#many")->key, "C# code");
    // Each has no valid category list after its last "#" (none, uppercase, an empty item, a space,
    // an unknown word), so each stays an ordinary key.
    for (const char* ordinary : {"plain", "x#", "x#ONE", "x#one,", "x#,one", "x#one two", "x#single", "#"}) {
        EXPECT_FALSE(StringsTable::splitPluralKey(ordinary).has_value()) << ordinary;
    }
}

TEST(StringsTableTest, LaterDuplicateWins) {
    // A repeated key keeps its last value.
    EXPECT_EQ(StringsTable::parse("\"k\" = \"1\"; \"k\" = \"2\";").at("k"), "2");
}

} // namespace
} // namespace qnt
