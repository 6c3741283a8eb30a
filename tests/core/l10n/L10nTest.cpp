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
        Bundle::setResourcesDirectory(m_resources.path());
        L10n::resetCache();
        unsetenv("LANG");
    }
    void TearDown() override {
        unsetenv("LANG");
        Bundle::setResourcesDirectory(QNT_SHARE_DIR);
        L10n::resetCache();
    }
    void writeTable(const std::string& code, const std::string& text) {
        test::writeFile(m_resources / (code + ".lproj/Localizable.strings"), text);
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
    pin("");
    EXPECT_EQ(L10n::overrideCode(), ""); // an empty pin is a pin, and means English
    EXPECT_EQ(L10n::effectiveCode(), "en");
    pin("zh_TW");
    EXPECT_EQ(L10n::effectiveCode(), "zh-Hant");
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
    std::filesystem::remove_all(m_resources / "zh-Hans.lproj");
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
