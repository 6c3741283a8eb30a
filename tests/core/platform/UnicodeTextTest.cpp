/*
 * Tests two UnicodeText queries on UTF-16 text: where a cluster boundary lies, and whether a
 * cluster draws as an emoji picture. The first test gathers every boundary strictly inside each
 * sample through cutsIn and compares it with the expected offsets, then checks the ends and a
 * place past the end directly. The second asks isEmojiCluster about whole clusters, some shown as
 * pictures and some as text.
 */
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace qnt {
namespace {

// The places inside text where it may be cut, as code unit offsets.
std::vector<std::size_t> cutsIn(const std::u16string& text) {
    std::vector<std::size_t> cuts;
    // Starting at 1 and stopping before size leaves out both ends, which are checked on their own
    // below; text of zero or one code unit gives no cuts.
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (UnicodeText::isClusterBoundary(text, at)) {
            cuts.push_back(at);
        }
    }
    return cuts;
}

// What draws as one character is never cut, in any script: between clusters every place is open.
TEST(UnicodeTextTest, CutsFallOnlyBetweenWholeCharacters) {
    // Offsets count UTF-16 code units, so a surrogate pair counts as two: the flag case's two
    // pairs of regional indicators span eight units, giving the single cut {4}.
    const struct {
        const char* what;
        std::u16string text;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {"Latin letters", u"abc", {1, 2}},
        {"combining marks", u"e\u0301e\u0301", {2}},
        {"a surrogate pair", u"\U00020000x", {2}},
        {"Hangul jamo", u"\u1100\u1161\u11A8\u1100\u1161", {3}},
        {"a Devanagari conjunct", u"\u0915\u094D\u0937\u0924", {3}},                                // क्ष|त
        {"a Devanagari half form", u"\u0915\u094D\u200D\u0937", {}},                                // क्‍ष
        {"a Myanmar stacked letter and a killer", u"\u101E\u1010\u1039\u1010\u1010\u103A", {1, 4}}, // သ|တ္တ|တ်
        {"Myanmar spacing vowels and signs", u"\u101D\u102B\u1019\u103A\u1038", {2}},               // ဝါ|မ်း
        {"a Khmer subscript", u"\u1781\u17D2\u1798\u17C2\u179A", {4}},                              // ខ្មែ|រ
        {"a Thai vowel written first", u"\u0E40\u0E01\u0E21", {2}},                                 // เก|ม
        {"a Lao vowel written first", u"\u0EC0\u0E81\u0EB2", {2}},                                  // ເກ|າ
        {"a family emoji", u"\U0001F468\u200D\U0001F469\u200D\U0001F467x", {8}},
        {"a flag", u"\U0001F1EF\U0001F1F5\U0001F1E7\U0001F1F7", {4}},
        {"a keycap", u"1\uFE0F\u20E3#", {3}},
        {"Tamil's visible virama", u"\u0B95\u0BCD\u0B95\u0BBE", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutsIn(c.text), c.cuts) << c.what;
    }
    // Both ends of the text count as boundaries, while an offset past the end, here 3 for two
    // units, does not.
    EXPECT_TRUE(UnicodeText::isClusterBoundary(u"ab", 0));
    EXPECT_TRUE(UnicodeText::isClusterBoundary(u"ab", 2));
    EXPECT_FALSE(UnicodeText::isClusterBoundary(u"ab", 3));
}

TEST(UnicodeTextTest, EmojiClustersAreThoseShownAsPictures) {
    const struct {
        std::u16string cluster;
        bool picture;
    } cases[] = {
        {u"\U0001F600", true},                                                             // 😀
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", true},             // 👨‍👩‍👧‍👦
        {u"\U0001F9D1\U0001F3FD", true},                                                   // 🧑🏽
        {u"\U0001F3F3\uFE0F\u200D\U0001F308", true},                                       // 🏳️‍🌈
        {u"\U0001F1EF\U0001F1F5", true},                                                   // 🇯🇵
        {u"1\uFE0F\u20E3", true},                                                          // 1️⃣
        {u"\u2764\uFE0F", true},                                                           // ❤️
        {u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", true}, // Scotland
        {u"\u263A", false},                                                                // ☺ is a letter by default
        {u"\u2714", false},                                                                // ✔
        {u"\U0001F600\uFE0E", false},                                                      // asked for as text
        {u"a", false},
        {u"1", false},
        {u"\u0915\u094D\u0937", false},
    };
    // These rows have no label, so a failure is reported by the row's index.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(UnicodeText::isEmojiCluster(cases[i].cluster), cases[i].picture) << "case " << i;
    }
}

} // namespace
} // namespace qnt
