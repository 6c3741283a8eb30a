/*
 * Checks the lexical path helpers against tables of inputs and expected outputs. It covers the
 * absolute test, splitting a path into last component, parent and extension, the single-name
 * check, joining, standardizing, whole-component containment, ASCII lowercasing, and UTF-8
 * validation and repair. No test touches the file system or depends on another, and the table
 * tests tag each failure with its input through SCOPED_TRACE or a streamed message.
 */
#include "platform/PathUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qnt {
namespace {

TEST(PathUtilsTest, AbsolutePaths) {
    EXPECT_TRUE(PathUtils::isAbsolute("/a"));
    EXPECT_FALSE(PathUtils::isAbsolute("a/b"));
    EXPECT_FALSE(PathUtils::isAbsolute(""));
}

// One row of the component table: the last component, parent and extension expected for path,
// where an empty string means there is none.
struct ComponentCase {
    const char* path;
    const char* last;
    const char* parent;
    const char* extension;
};

TEST(PathUtilsTest, ComponentsAndExtensions) {
    // The rows pin down the extension rules. A lone leading dot gives none (".zip"), and so does a
    // trailing dot ("name."). Only the part after the last dot counts, with its case kept
    // ("archive.tar.GZ" gives "GZ"). A trailing slash is dropped before splitting, and a dot in a
    // folder name gives its child no extension.
    const ComponentCase cases[] = {
        {"/", "/", "/", ""},
        {"/a", "a", "/", ""},
        {"/a/b/", "b", "/a", ""},
        {"a", "a", "", ""},
        {"a/b.txt", "b.txt", "a", "txt"},
        {"/x/.zip", ".zip", "/x", ""},
        {"/x/name.", "name.", "/x", ""},
        {"/x/.config.json", ".config.json", "/x", "json"},
        {"/x/archive.tar.GZ", "archive.tar.GZ", "/x", "GZ"},
        {"/x.app/Contents", "Contents", "/x.app", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathUtils::lastComponent(c.path), c.last);
        EXPECT_EQ(PathUtils::deletingLastComponent(c.path), c.parent);
        EXPECT_EQ(PathUtils::extension(c.path), c.extension);
    }
}

// A name that would lead out of its folder, or that the kernel would cut short, is no component.
TEST(PathUtilsTest, SingleComponentsOnly) {
    // Dot names other than "." and "..", and names with spaces, are accepted as they stand.
    for (const std::string& name : {std::string("a"), std::string("..."), std::string(".hidden"), std::string("a b")}) {
        EXPECT_TRUE(PathUtils::isSingleComponent(name)) << name;
    }
    // The last name is built with an explicit length of 3, so the embedded NUL stays in the string
    // instead of ending the literal there.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("/"), std::string("a/"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(PathUtils::isSingleComponent(name)) << name;
    }
}

TEST(PathUtilsTest, AppendingNeverDoublesASlash) {
    EXPECT_EQ(PathUtils::appending("/a", "b"), "/a/b");
    EXPECT_EQ(PathUtils::appending("/a/", "b"), "/a/b");
    EXPECT_EQ(PathUtils::appending("/a/", "/b"), "/a/b");
    EXPECT_EQ(PathUtils::appending("/", "b"), "/b");
    EXPECT_EQ(PathUtils::appending("", "b"), "b");
}

TEST(PathUtilsTest, StandardizeIsLexical) {
    // Standardizing works on the text alone. A ".." at the root stays at the root ("/.." gives
    // "/"), while in a relative path an unmatched ".." is kept ("a/../.." gives "..").
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b/", "/a/b"},
        {"/a/b/..", "/a"},
        {"//a//b", "/a/b"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"/", "/"},
        {"a/./b/../c", "a/c"},
        {"../a", "../a"},
        {"a/../..", ".."},
        {"/home/u/", "/home/u"},
        {".", "."},
        {"", ""},
        {"/Users/me/../../System/x", "/System/x"},
        // Already standard, left as they are; the last part decides as much as any other.
        {"/a/b", "/a/b"},
        {"a/b", "a/b"},
        {"a", "a"},
        {"/a/b.", "/a/b."},
        {"/a/..b", "/a/..b"},
        {"/a/b/.", "/a/b"},
        {"/a/b/", "/a/b"},
        {"a/", "a"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PathUtils::standardize(in), out) << in;
    }
}

// The match must end at a slash or at the end of the path, so "/a/bc" is not below "/a/b". An
// empty parent holds nothing.
TEST(PathUtilsTest, SameOrBelowComparesWholeComponents) {
    EXPECT_TRUE(PathUtils::isSameOrBelow("/a/b", "/a/b"));
    EXPECT_TRUE(PathUtils::isSameOrBelow("/a/b/c", "/a/b"));
    EXPECT_TRUE(PathUtils::isSameOrBelow("/a/b/c", "/a/b/"));
    EXPECT_TRUE(PathUtils::isSameOrBelow("/a", "/"));
    EXPECT_FALSE(PathUtils::isSameOrBelow("/a/bc", "/a/b"));
    EXPECT_FALSE(PathUtils::isSameOrBelow("/a", "/a/b"));
    EXPECT_FALSE(PathUtils::isSameOrBelow("/a", ""));
}

TEST(PathUtilsTest, LowerCasesOnlyAscii) {
    EXPECT_EQ(PathUtils::toLower("ABC.Txt"), "abc.txt");
    EXPECT_EQ(PathUtils::toLower("\xC3\x84"), "\xC3\x84"); // "Ä" stays: no bytes of it are touched
}

TEST(PathUtilsTest, Utf8Validation) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true}, // 中文
        {"\xF0\x9F\x98\x80", true},         // emoji, four bytes
        {"\xFF", false},                    // never valid
        {"a\xE4\xB8", false},               // cut short
        {"\xC0\xAF", false},                // overlong "/"
        {"\xED\xA0\x80", false},            // surrogate
        {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
        {std::string("a\0b", 3), true},     // NUL is a character
    };
    // Besides the validity check, each row requires that repair yields valid UTF-8 and changes the
    // text exactly when it was invalid.
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(PathUtils::isValidUtf8(text), valid) << testing::PrintToString(text);
        const std::string repaired = PathUtils::toValidUtf8(text);
        EXPECT_TRUE(PathUtils::isValidUtf8(repaired));
        EXPECT_EQ(repaired == text, valid);
    }
    // The stray byte and each of the two bytes of the cut-short sequence become one U+FFFD apiece,
    // which gives three replacement characters after the "a".
    EXPECT_EQ(PathUtils::toValidUtf8("a\xFF\xE4\xB8"), "a\uFFFD\uFFFD\uFFFD");
}

} // namespace
} // namespace qnt
