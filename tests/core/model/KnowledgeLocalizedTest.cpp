#include "model/DirectoryKnowledge.h"

#include "KnowledgeTestSupport.h"
#include "l10n/StringsTable.h"
#include "model/ExplanationLocalizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qnt {
namespace {

constexpr std::string_view kHome = "/Users/tester";

DirectoryInfo describe(const std::string& path, bool isDirectory = true,
                       const std::optional<std::string>& owner = std::nullopt) {
    const std::string name = path.substr(path.rfind('/') + 1);
    return DirectoryKnowledge::describe(path, name, isDirectory, owner, 12, 3000000, kHome);
}

class KnowledgeLocalizedTest : public KnowledgeLanguageTest {};

TEST_F(KnowledgeLocalizedTest, SimplifiedChineseIsTheSourceText) {
    useLanguage("zh-Hans");
    for (const DirectoryInfo& info :
         {describe("/"), describe("/Users/tester/Library/Caches/com.example.app"), describe("/work/project")}) {
        EXPECT_EQ(DirectoryKnowledge::localized(info), info);
    }
}

TEST_F(KnowledgeLocalizedTest, TraditionalChineseUsesTaiwaneseTerms) {
    useLanguage("zh-Hant");
    const DirectoryInfo home = DirectoryKnowledge::localized(describe("/Users/tester"));
    EXPECT_EQ(home.title, "個人資料夾");
    EXPECT_EQ(home.impact.find("檔案夾"), std::string::npos);

    const DirectoryInfo caches = describe("/Users/tester/Library/Caches/简体应用");
    const DirectoryInfo traditional = DirectoryKnowledge::localized(caches);
    EXPECT_EQ(traditional.title, "應用快取 · 簡體應用");
    EXPECT_EQ(traditional.summary, "應用運行時生成的快取，通常可以安全重建。");
    EXPECT_EQ(traditional.ownerHint, "简体应用");
    EXPECT_EQ(traditional.category, caches.category);
    EXPECT_EQ(traditional.safety, caches.safety);

    // Formatted texts were translated when they were made; converting them again changes nothing.
    const DirectoryInfo folder = DirectoryKnowledge::localized(describe("/work/project"));
    EXPECT_EQ(folder.summary, "普通資料夾，包含 12 個檔案，共 3.0 MB。");
    EXPECT_EQ(folder.impact, "刪除會連同其中的 12 個檔案一起移到垃圾桶，可從垃圾桶恢復。");

    // Terms are replaced in their order: the whole "應用程序" first, "文件夾" before "文件".
    EXPECT_EQ(ExplanationLocalizer::toTraditional("应用程序文件夹里的文件和用户设置"),
              "應用程式資料夾里的檔案和使用者設定");
    // Bytes that are not UTF-8 (a file name) stay as they are; the text around them is converted.
    EXPECT_EQ(ExplanationLocalizer::toTraditional("缓存 \xff\xfe 用户"), "快取 \xff\xfe 使用者");
    EXPECT_EQ(ExplanationLocalizer::toTraditional("\xe7\xbc"), "\xe7\xbc");
}

TEST_F(KnowledgeLocalizedTest, ConversionIsSafeFromManyThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (ExplanationLocalizer::toTraditional("用户缓存文件夹") != "使用者快取資料夾") {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(KnowledgeLocalizedTest, OtherLanguagesFallBackToTheCategoryText) {
    useLanguage("en");
    // A fixed text is a key of its own.
    const DirectoryInfo caches = DirectoryKnowledge::localized(describe("/Users/tester/Library/Caches"));
    EXPECT_EQ(caches.title, L10n::t("应用缓存"));
    EXPECT_NE(caches.title, "应用缓存");

    // Composed and formatted texts are not: the category's generic texts stand in.
    const DirectoryInfo owned = DirectoryKnowledge::localized(describe("/Users/tester/Library/Caches/com.example.app"));
    EXPECT_EQ(owned.title, L10n::t("knowledge.caches.title"));
    EXPECT_EQ(owned.summary, L10n::t("应用运行时生成的缓存，通常可以安全重建。"));
    EXPECT_EQ(owned.ownerHint, "com.example.app");

    const DirectoryInfo folder = DirectoryKnowledge::localized(describe("/work/project"));
    EXPECT_EQ(folder.title, L10n::t("knowledge.other.title"));
    EXPECT_EQ(folder.summary, L10n::t("knowledge.other.summary"));
    EXPECT_EQ(folder.impact, L10n::t("knowledge.other.impact"));
    EXPECT_NE(folder.title, "knowledge.other.title");
}

TEST_F(KnowledgeLocalizedTest, CategoryTitlesFollowTheLanguage) {
    useLanguage("zh-Hans");
    EXPECT_EQ(NodeCategories::title(NodeCategory::caches), "缓存");
    useLanguage("en");
    for (NodeCategory category : NodeCategories::allCases()) {
        const std::string title = NodeCategories::title(category);
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(title.find_first_of("\xe4\xe5\xe6\xe7\xe8\xe9"), std::string::npos) << title;
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The quoted texts of a source, escapes kept as written; comments are skipped.
std::vector<std::string> quotedTexts(const std::string& text) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            i = std::min(text.find("*/", i + 2), text.size()) + 1;
        } else if (text.compare(i, 2, "//") == 0) {
            i = std::min(text.find('\n', i), text.size());
        } else if (text[i] == '"') {
            std::size_t end = i + 1;
            while (end < text.size() && text[end] != '"') {
                end += text[end] == '\\' ? 2 : 1;
            }
            texts.push_back(text.substr(i + 1, end - i - 1));
            i = end;
        }
    }
    return texts;
}

bool hasChinese(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xe4; });
}

// Every Chinese string literal of the knowledge sources (each is shown to someone as a key) and
// the symbolic keys of the categories.
std::set<std::string> knowledgeKeys() {
    std::set<std::string> keys;
    for (const char* file : {"DirectoryKnowledge.cpp", "LibraryRules.cpp"}) {
        for (const std::string& text : quotedTexts(readFile(std::string(QNT_SOURCE_DIR) + "/src/core/model/" + file))) {
            if (hasChinese(text)) {
                keys.insert(text);
            }
        }
    }
    // Titles that are names rather than Chinese text are shown as keys too.
    keys.insert("Homebrew");
    keys.insert("Cookie");
    for (NodeCategory category : NodeCategories::allCases()) {
        for (const char* ending : {".title", ".summary", ".impact"}) {
            keys.insert("knowledge." + std::string(NodeCategories::rawValue(category)) + ending);
        }
    }
    return keys;
}

TEST(KnowledgeTranslationsTest, EveryLanguageTranslatesEveryKey) {
    const std::set<std::string> keys = knowledgeKeys();
    EXPECT_GT(keys.size(), 200U);
    for (const std::string code : {"en", "zh-Hant", "es", "de", "fr", "ja", "ko"}) {
        SCOPED_TRACE(code);
        // A few texts are shared with other parts of the program and live in their fragments.
        const auto table =
            StringsTable::parse(readFile(std::string(QNT_SHARE_DIR) + "/" + code + ".lproj/Localizable.strings"));
        for (const std::string& key : keys) {
            const auto found = table.find(key);
            if (found == table.end()) {
                ADD_FAILURE() << "missing: " << key;
                continue;
            }
            EXPECT_FALSE(found->second.empty()) << key;
            // Only names such as Homebrew may stay as they are.
            if (code != "zh-Hant" && hasChinese(key)) {
                EXPECT_NE(found->second, key);
            }
        }
        const std::string fragment = std::string(QNT_SOURCE_DIR) + "/resources/" + code + ".lproj/Knowledge.strings";
        for (const auto& [key, value] : StringsTable::parseEntries(readFile(fragment))) {
            EXPECT_TRUE(keys.contains(key)) << "not used: " << key;
        }
    }
}

} // namespace
} // namespace qnt
