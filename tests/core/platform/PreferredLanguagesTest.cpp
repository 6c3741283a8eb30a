/*
 * Checks how preferred interface languages are derived, first from a fake environment passed
 * through a lookup callback, then through PreferredLanguages::current with the real LANG and a
 * pinned "AppleLanguages" setting. The cases show which variable decides and how locale names
 * become language tags.
 */
#include "platform/PreferredLanguages.h"

#include "platform/UserDefaults.h"

#include "FreshDefaults.h"

#include <gtest/gtest.h>
#include <map>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using Environment = std::map<std::string, std::string>;

// A name missing from the map gives nullptr, as getenv does for an unset variable. The returned
// pointers stay valid because environment outlives the call.
std::vector<std::string> languagesOf(const Environment& environment) {
    return PreferredLanguages::fromEnvironment([&environment](const char* name) -> const char* {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
}

TEST(PreferredLanguagesTest, FromEnvironment) {
    // A value like "fr_FR.UTF-8@euro" loses its codeset and modifier, and the underscore becomes a
    // hyphen: "fr-FR". "C" and "POSIX" give nothing, a "C" inside LANGUAGE is dropped, and an
    // empty or "C"-only LANGUAGE yields to LANG.
    const std::pair<Environment, std::vector<std::string>> cases[] = {
        {{}, {}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
        {{{"LANG", "fr_FR.UTF-8@euro"}}, {"fr-FR"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANG", "POSIX"}}, {}},
        {{{"LANGUAGE", "ja_JP:en_US:C"}, {"LANG", "de_DE.UTF-8"}}, {"ja-JP", "en-US"}},
        {{{"LANGUAGE", ""}, {"LANG", "ko_KR.UTF-8"}}, {"ko-KR"}},
        {{{"LANGUAGE", "C"}, {"LANG", "es_ES.UTF-8"}}, {"es-ES"}},
        {{{"LC_ALL", "zh_TW.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, {"zh-TW"}},
        {{{"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, {"fr-FR"}},
        {{{"LC_ALL", "C"}, {"LANG", "de_DE"}}, {}}, // LC_ALL decides over LANG, even as "C"
        {{{"LC_ALL", ""}, {"LANG", "de_DE"}}, {"de-DE"}},
    };
    for (const auto& [environment, expected] : cases) {
        // Printing the environment tells which row of the table failed.
        EXPECT_EQ(languagesOf(environment), expected) << testing::PrintToString(environment);
    }
}

TEST(PreferredLanguagesTest, PinnedAppleLanguagesComeFirst) {
    test::FreshDefaults fresh;
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(PreferredLanguages::current(), std::vector<std::string>{"de-DE"});
    // The pinned list is taken as written, without region rewriting, and its empty entry is
    // skipped: {"ja", "", "en"} gives {"ja", "en"}.
    UserDefaults::standard().set("AppleLanguages", PlistValue::Array{"ja", "", "en"});
    EXPECT_EQ(PreferredLanguages::current(), (std::vector<std::string>{"ja", "en"}));
    // An empty pinned array counts as no pin, so LANG decides again.
    UserDefaults::standard().set("AppleLanguages", PlistValue::Array{});
    EXPECT_EQ(PreferredLanguages::current(), std::vector<std::string>{"de-DE"});
    // The test changes the process environment, so LANG is removed again before it ends.
    unsetenv("LANG");
    EXPECT_TRUE(PreferredLanguages::current().empty());
}

} // namespace
} // namespace qnt
