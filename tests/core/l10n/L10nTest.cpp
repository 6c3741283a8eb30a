#include "l10n/L10n.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include "FreshDefaults.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// Small tables in a temporary resource folder, with a fresh settings file and no language in
// the environment. Keys: K1 everywhere it matters, K2 only in English, K3 only in Simplified
// Chinese, "sentinel" whose Traditional value is the missing-entry sentinel.
class L10nTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTable("en", R"("K1" = "en1"; "K2" = "en2"; "sentinel" = "en-sentinel"; "empty" = "";)");
        writeTable("zh-Hant", R"("K1" = "hant1"; "sentinel" = "__TARNIVALE_MISSING__";)");
        writeTable("zh-Hans", R"("K3" = "hans3";)");
        writeTable("de", R"("K1" = "de1"; "%.1f 秒" = "%.1f s";)");
        Bundle::setResourcesDirectory(resources());
        L10n::resetCache();
        unsetenv("LANG");
    }
    void TearDown() override {
        unsetenv("LANG");
        Bundle::setResourcesDirectory(QNT_SHARE_DIR);
        L10n::resetCache();
    }
    // One level down, so that a table written for a code that climbs ("../x") stays in the
    // temporary folder too.
    std::string resources() const { return m_resources / "Resources"; }
    void writeTable(const std::string& code, const std::string& text) {
        test::writeFile(resources() + "/" + code + ".lproj/Localizable.strings", text);
    }
    static void pin(const std::string& code) { UserDefaults::standard().set("appLanguage", code); }

    test::TempDir m_resources{"qnt-l10n-"};
    test::FreshDefaults m_defaults;
};

TEST(L10nNormalizeTest, MapsAnyTagToASupportedCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "zh-Hant"},
        {"zh-HK", "zh-Hant"},
        {"zh-Hant-CN", "zh-Hant"},
        {"zh-Hans-HK", "zh-Hant"},
        {"zh-MO", "zh-Hant"},
        {"zh", "zh-Hans"},
        {"zh-CN", "zh-Hans"},
        {"zh-Hans", "zh-Hans"},
        {"zh_CN.UTF-8", "zh-Hans"},
        {"EN_gb", "en"},
        {"pt-BR", "en"},
        {"", "en"},
        {"de-AT", "de"},
        {"fr_CA", "fr"},
        {"ja-JP", "ja"},
        {"ko", "ko"},
        {"es-419", "es"},
        {"../../etc", "en"},
    };
    for (const auto& [tag, code] : cases) {
        EXPECT_EQ(L10n::normalize(tag), code) << tag;
    }
}

TEST(L10nNormalizeTest, AppLanguageRawValuesAreExact) {
    ASSERT_EQ(AppLanguages::allCases().size(), 9u);
    for (AppLanguage language : AppLanguages::allCases()) {
        EXPECT_EQ(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
    }
    EXPECT_FALSE(AppLanguages::fromRawValue("zh-hans"));
    EXPECT_FALSE(AppLanguages::fromRawValue(""));
    EXPECT_FALSE(AppLanguages::code(AppLanguage::system));
    EXPECT_EQ(AppLanguages::code(AppLanguage::zhHant), "zh-Hant");
    EXPECT_EQ(AppLanguages::displayName(AppLanguage::ko), "한국어");
}

TEST_F(L10nTest, EffectiveCodeFollowsPinThenSystemThenEnglish) {
    EXPECT_EQ(L10n::effectiveCode(), "en"); // no pin, no language at all
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(L10n::effectiveCode(), "ja");
    pin("system");
    EXPECT_FALSE(L10n::overrideCode());
    EXPECT_EQ(L10n::effectiveCode(), "ja");
    pin("zh_TW"); // any spelling of a language's tag pins it
    EXPECT_EQ(L10n::effectiveCode(), "zh-Hant");
    // A pin that names none of the languages, an empty one too, still pins: English.
    for (const char* odd : {"", "klingon", "x-unknown"}) {
        pin(odd);
        EXPECT_EQ(L10n::overrideCode(), std::optional<std::string>(odd)) << odd;
        EXPECT_EQ(L10n::effectiveCode(), "en") << odd;
    }
}

TEST_F(L10nTest, TranslationChainPerLanguage) {
    struct Case {
        const char* code;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "K1", "en1"},
        {"en", "K3", "K3"},
        {"en", "empty", ""},
        {"de", "K1", "de1"},
        {"de", "K2", "en2"},
        {"de", "K9", "K9"},
        {"zh-Hant", "K1", "hant1"},
        {"zh-Hant", "K3", "hans3"},
        {"zh-Hant", "K2", "en2"},
        {"zh-Hant", "K9", "K9"},
        {"zh-Hant", "sentinel", "en-sentinel"},
        {"zh-Hans", "K3", "hans3"},
        {"zh-Hans", "K2", "K2"}, // the source language never falls to English
        {"fr", "K1", "en1"},     // no French folder at all
    };
    for (const auto& c : cases) {
        pin(c.code);
        EXPECT_EQ(L10n::t(c.key), c.expected) << c.code << " " << c.key;
        EXPECT_EQ(L10n::translate(c.key, c.code), c.expected) << c.code << " " << c.key;
    }
}

TEST_F(L10nTest, WithoutSimplifiedFolderEveryTextIsItsKey) {
    std::filesystem::remove_all(resources() + "/zh-Hans.lproj");
    L10n::resetCache();
    pin("zh-Hans");
    EXPECT_EQ(L10n::t("K1"), "K1");
    EXPECT_EQ(L10n::t("K3"), "K3");
}

TEST_F(L10nTest, HasKeyConsultsEnglishEvenForSimplifiedChinese) {
    pin("zh-Hans");
    EXPECT_TRUE(L10n::hasKey("K2"));
    EXPECT_EQ(L10n::t("K2"), "K2");
    EXPECT_FALSE(L10n::hasKey("K9"));
    pin("zh-Hant");
    EXPECT_TRUE(L10n::hasKey("K3"));
    pin("en");
    EXPECT_FALSE(L10n::hasKey("K3"));
    EXPECT_TRUE(L10n::hasKey("empty"));
    pin("zh-Hant");
    EXPECT_TRUE(L10n::hasKey("sentinel")); // absent from Traditional, present in English
}

TEST_F(L10nTest, SetLanguageAndSync) {
    auto& defaults = UserDefaults::standard();
    L10n::setLanguage(AppLanguage::de);
    EXPECT_EQ(defaults.string("appLanguage"), "de");
    EXPECT_EQ(defaults.stringArray("AppleLanguages"), std::vector<std::string>{"de"});
    EXPECT_EQ(defaults.string("AppleLocale"), "de");
    EXPECT_EQ(L10n::effectiveCode(), "de");

    L10n::setLanguage(AppLanguage::system);
    EXPECT_FALSE(defaults.hasStoredValue("appLanguage"));
    EXPECT_FALSE(defaults.hasStoredValue("AppleLanguages"));
    EXPECT_FALSE(defaults.hasStoredValue("AppleLocale"));

    L10n::syncAppleLanguages(); // nothing pinned: nothing written
    EXPECT_FALSE(defaults.hasStoredValue("AppleLanguages"));

    L10n::setOverrideCode("ko");
    defaults.set("AppleLanguages", PlistValue::Array{"ja"});
    L10n::syncAppleLanguages();
    EXPECT_EQ(defaults.stringArray("AppleLanguages"), std::vector<std::string>{"ko"});
    EXPECT_EQ(defaults.string("AppleLocale"), "ko");

    defaults.set("AppleLanguages", PlistValue::Array{"ko", "en"});
    defaults.remove("AppleLocale");
    L10n::syncAppleLanguages(); // first element already right: nothing written
    EXPECT_FALSE(defaults.hasStoredValue("AppleLocale"));

    L10n::setOverrideCode(std::string(""));
    EXPECT_FALSE(defaults.hasStoredValue("appLanguage"));
    L10n::setOverrideCode("fr");
    L10n::setOverrideCode(std::nullopt);
    EXPECT_FALSE(defaults.hasStoredValue("appLanguage"));
}

TEST_F(L10nTest, PinnedValuesNeverNameAFolder) {
    // A hand-edited setting is normalised before a folder name is built from it.
    writeTable("../evil", R"("K1" = "evil";)");
    pin("../evil");
    EXPECT_EQ(L10n::effectiveCode(), "en");
    EXPECT_EQ(L10n::t("K1"), "en1");
}

TEST_F(L10nTest, FormatUsesTheTranslationAndTheLocale) {
    pin("de");
    EXPECT_EQ(L10n::format("%.1f 秒", {2.25}), "2,2 s");
    pin("zh-Hans");
    EXPECT_EQ(L10n::format("%.1f 秒", {2.25}), "2.2 秒");
}

TEST(L10nPluralTest, CategoriesFollowTheLanguage) {
    const struct {
        const char* code;
        std::int64_t count;
        const char* category;
    } cases[] = {
        {"en", 0, "other"},      {"en", 1, "one"},        {"en", 2, "other"},    {"en", 1234, "other"},
        {"de", 1, "one"},        {"de", 0, "other"},      {"es", 1, "one"},      {"es", 1'000'000, "many"},
        {"fr", 0, "one"},        {"fr", 1, "one"},        {"fr", 2, "other"},    {"fr", 1'000'000, "many"},
        {"zh-Hans", 1, "other"}, {"zh-Hant", 1, "other"}, {"ja", 1, "other"},    {"ko", 1, "other"},
        {"xx", 1, "other"},      {"", 1, "other"},        {"../en", 1, "other"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::pluralCategory(c.count, c.code), c.category) << c.code << " " << c.count;
    }
}

// English with plural forms, French with one form and the many/other fall-back, German with
// ordinary entries only; Japanese has no table and borrows the English one.
class L10nPluralFormsTest : public L10nTest {
protected:
    void SetUp() override {
        L10nTest::SetUp();
        writeTable("en", R"("%@ 个文件" = "%@ files";
"%@ 个文件#one" = "%@ file";
"%@ 文件" = "%@ File";
"%@ 文件#one" = "%@ file";
"%@ 文件#other" = "%@ files";
"文件" = "File";
"文件#one" = "File";
"文件#other" = "Files";
"%@ 个子目录 · %@ 个文件" = "%@ subfolders · %@ files";
"%@ 个子目录 · %@ 个文件#one,one" = "%@ subfolder · %@ file";
"%@ 个子目录 · %@ 个文件#one,other" = "%@ subfolder · %@ files";
"%@ 个子目录 · %@ 个文件#other,one" = "%@ subfolders · %@ file";
"%@ 项" = "%@ items";
"%@ 项#other" = "%@ entries";
)");
        writeTable("fr", R"("%@ 个文件" = "%@ fichiers"; "%@ 个文件#one" = "%@ fichier";)");
        writeTable("de", R"("%@ 个文件" = "%@ Dateien";)");
        L10n::resetCache();
    }
};

TEST_F(L10nPluralFormsTest, ACountChoosesTheFormOfTheLanguageThatAnswers) {
    const struct {
        const char* code;
        std::int64_t count;
        const char* text;
    } cases[] = {
        {"en", 0, "0 files"},
        {"en", 1, "1 file"},
        {"en", 2, "2 files"},
        {"en", 1234, "1,234 files"},
        {"fr", 0, "0 fichier"}, // French says one for 0 as well
        {"fr", 1, "1 fichier"},
        {"fr", 2, "2 fichiers"},
        {"fr", 1'000'000, "1,000,000 fichiers"}, // "many" has no form here: the ordinary entry
        {"de", 1, "1 Dateien"},                  // a table's own entry wins over another language's form
        {"ja", 1, "1 file"},                     // borrowed from English, with English rules
        {"zh-Hans", 1, "1 个文件"},
        {"zh-Hant", 2, "2 files"},
    };
    for (const auto& c : cases) {
        pin(c.code);
        EXPECT_EQ(L10n::format("%@ 个文件", {Count::grouped(c.count)}), c.text) << c.code << " " << c.count;
    }
}

TEST_F(L10nPluralFormsTest, AKindAndACountOfOneKeyEachReadRight) {
    pin("en");
    EXPECT_EQ(L10n::format("%@ 文件", {std::string("PDF")}), "PDF File");
    EXPECT_EQ(L10n::format("%@ 文件", {Count::grouped(1)}), "1 file");
    EXPECT_EQ(L10n::format("%@ 文件", {Count::grouped(2)}), "2 files");
    EXPECT_EQ(L10n::t("文件"), "File");
    EXPECT_EQ(L10n::format("文件", {Count::grouped(1)}), "File");
    EXPECT_EQ(L10n::format("文件", {Count::grouped(117'772)}), "Files");
    // Without a form for its category a count takes the "other" form before the ordinary entry.
    EXPECT_EQ(L10n::format("%@ 项", {Count::plain(1)}), "1 entries");
    EXPECT_EQ(L10n::format("%@ 项", {std::string("x")}), "x items");
}

TEST_F(L10nPluralFormsTest, SeveralCountsEachChooseTheirCategory) {
    pin("en");
    const struct {
        std::int64_t folders;
        std::int64_t files;
        const char* text;
    } cases[] = {
        {1, 1, "1 subfolder · 1 file"},
        {1, 1234, "1 subfolder · 1,234 files"},
        {2, 1, "2 subfolders · 1 file"},
        {0, 0, "0 subfolders · 0 files"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::format("%@ 个子目录 · %@ 个文件", {Count::plain(c.folders), Count::grouped(c.files)}), c.text);
    }
    // French has no forms of this text: the English ones with French rules would say
    // "0 subfolder"; the English table's own answer is chosen with English rules.
    pin("fr");
    EXPECT_EQ(L10n::format("%@ 个子目录 · %@ 个文件", {Count::plain(0), Count::grouped(1)}), "0 subfolders · 1 file");
}

TEST_F(L10nPluralFormsTest, MalformedFormsFallBackWithoutHarm) {
    writeTable("en", R"("%@ 项" = "%@ items";
"%@ 项#one" = "%@ item"
"%@ 项#ONE" = "wrong case";
"%@ 项#" = "no category";
"%@ 项#one,one" = "two categories";
"%@ 项#few" = "a category English lacks";
"%@ 个来源" = "%@ sources";
"%@ 个来源#one" = "%3$@ source %d %.1f";
"%@ 个应用#one" = "%@ app";
)");
    L10n::resetCache();
    pin("en");
    // The form without its ";" is skipped; the others are never looked up for one count.
    EXPECT_EQ(L10n::format("%@ 项", {Count::plain(1)}), "1 items");
    EXPECT_EQ(L10n::format("%@ 项", {Count::plain(3)}), "3 items");
    // A form with placeholders of its own is filled with what there is.
    EXPECT_EQ(L10n::format("%@ 个来源", {Count::plain(1)}), " source 1 ");
    // A form without an ordinary entry serves its count; other counts fall through to the key.
    EXPECT_EQ(L10n::format("%@ 个应用", {Count::plain(1)}), "1 app");
    EXPECT_EQ(L10n::format("%@ 个应用", {Count::plain(2)}), "2 个应用");
}

TEST_F(L10nTest, ConcurrentFirstLoads) {
    pin("zh-Hant");
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            for (int k = 0; k < 200; ++k) {
                if (k % 50 == 0) {
                    L10n::resetCache();
                }
                results[i] = L10n::t("K3") + L10n::t("K2") + L10n::t("K1");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, "hans3en2hant1");
    }
}

} // namespace
} // namespace qnt
