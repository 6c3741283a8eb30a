// Every literal text the sources hand to the translation calls must be in every shipped table,
// with the same placeholders, so that no screen shows an untranslated or garbled text.
#include "l10n/L10n.h"
#include "l10n/StringsTable.h"
#include "l10n/TextFormat.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace qnt {
namespace {

namespace fs = std::filesystem;

// The languages whose built tables must hold every source key; zh-Hans is not in this list, though
// the plural test below reads it too.
const char* const kLanguages[] = {"en", "zh-Hant", "es", "de", "fr", "ja", "ko"};

// Binary mode keeps line endings and UTF-8 bytes unchanged, so keys compare byte for byte with the
// literals read from the sources.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads the C++ string literal that starts at text[at] == '"'; nothing when it is not a plain one.
std::optional<std::string> literalAt(const std::string& text, std::size_t at) {
    std::string value;
    // Scanning starts just after the opening quote: a closing quote ends the value, while a
    // newline or the end of the text means the literal is not a plain one-line one.
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            return value;
        }
        if (c == '\n') {
            return std::nullopt;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            continue;
        }
        value += c;
    }
    return std::nullopt;
}

// Every key passed as a literal, with the file:line of its first use, to L10n::t("…") or L10n::format("…" under src/.
std::map<std::string, std::string> sourceKeys() {
    std::map<std::string, std::string> keys;
    // Only the src/ tree under QNT_SOURCE_DIR is scanned, recursively, and only .cpp and .h files
    // are read.
    const fs::path root = fs::path(QNT_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
            continue;
        }
        const std::string text = readAll(entry.path());
        // Each call prefix ends with the opening quote, so at + call.size() - 1 points at that
        // quote for literalAt. A call whose first argument is not a literal written directly after
        // the parenthesis is not found.
        for (const std::string call : {"L10n::t(\"", "L10n::format(\""}) {
            // Searching again from at + 1 finds every later occurrence in the file.
            for (auto at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                if (auto key = literalAt(text, at + call.size() - 1)) {
                    // The line number is one plus the newlines before the match, so a match on the
                    // third line has two newlines before it.
                    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
                    // emplace never overwrites, so a key used in many places keeps the first
                    // location met, and directory iteration order is unspecified.
                    keys.emplace(*key,
                                 fs::relative(entry.path(), QNT_SOURCE_DIR).string() + ":" + std::to_string(line));
                }
            }
        }
    }
    return keys;
}

std::unordered_map<std::string, std::string> builtTable(const std::string& code) {
    // The merged Localizable.strings is read from QNT_SHARE_DIR, while the failure messages point
    // to the resources fragments where entries are written.
    return StringsTable::parse(readAll(fs::path(QNT_SHARE_DIR) / (code + ".lproj") / "Localizable.strings"));
}

TEST(TranslationTablesTest, ScannerFindsTheKnownKeys) {
    const auto keys = sourceKeys();
    // Guards the scanner itself: if it found nothing, the coverage test below would pass with
    // nothing to check.
    EXPECT_TRUE(keys.contains("跟随系统"));
    EXPECT_TRUE(keys.contains("%@ 分 %@ 秒"));
}

TEST(TranslationTablesTest, EveryTableHoldsEverySourceKey) {
    const auto keys = sourceKeys();
    for (const char* code : kLanguages) {
        const auto table = builtTable(code);
        std::string missing;
        for (const auto& [key, where] : keys) {
            if (!table.contains(key)) {
                // Each missing key is written as a ready-to-paste strings line, with an empty
                // value and the place of its first use.
                missing += "\n    \"" + key + "\" = \"\";   /* used at " + where + " */";
            }
        }
        // Each missing entry starts with exactly one newline, so counting newlines gives the
        // number of missing keys.
        EXPECT_TRUE(missing.empty()) << code << ".lproj lacks " << std::count(missing.begin(), missing.end(), '\n')
                                     << " key(s); add them to a resources/" << code
                                     << ".lproj/*.strings file:" << missing;
    }
}

TEST(TranslationTablesTest, TranslationsKeepTheirKeysPlaceholders) {
    for (const char* code : kLanguages) {
        for (const auto& [key, value] : builtTable(code)) {
            // Every entry is checked, not only keys found in the sources: a translation may
            // reorder positional arguments but may not change their kinds or their number.
            EXPECT_EQ(placeholdersOf(value), placeholdersOf(key))
                << code << ".lproj: \"" << key << "\" = \"" << value << "\" has other placeholders than its key";
        }
    }
}

TEST(TranslationTablesTest, NoKeyTwiceInALanguage) {
    const fs::path resources = fs::path(QNT_SOURCE_DIR) / "resources";
    for (const auto& folder : fs::directory_iterator(resources)) {
        if (folder.path().extension() != ".lproj") {
            continue;
        }
        // Duplicates are looked for per language folder across all its fragment files, parsed one
        // by one, since a merged table could no longer show them.
        std::map<std::string, std::string> seen; // key -> fragment file
        for (const auto& file : fs::directory_iterator(folder.path())) {
            if (file.path().extension() != ".strings") {
                continue;
            }
            const std::string name = file.path().filename().string();
            for (const auto& [key, value] : StringsTable::parseEntries(readAll(file.path()))) {
                // emplace fails for a key already seen, and it->second then names the fragment
                // that held it first.
                auto [it, inserted] = seen.emplace(key, name);
                EXPECT_TRUE(inserted) << folder.path().filename().string() << ": \"" << key << "\" is in both "
                                      << it->second << " and " << name;
            }
        }
    }
}

// The plural categories a language's rules give for any whole number.
std::set<std::string> categoriesOf(const std::string& code) {
    // Samples every number from 0 to 1000 and a few in the millions, so that categories given only
    // to large numbers are collected too.
    std::set<std::string> categories;
    for (std::int64_t n = 0; n <= 1000; ++n) {
        categories.insert(L10n::pluralCategory(n, code));
    }
    for (std::int64_t n : {1'000'000, 2'000'000, 10'000'000, 1'234'567}) {
        categories.insert(L10n::pluralCategory(n, code));
    }
    return categories;
}

TEST(TranslationTablesTest, PluralFormsBelongToTheirTextAndLanguage) {
    // A form that names a category its language never uses, or a text the table lacks, would
    // never be shown; Chinese, Japanese and Korean keep one form.
    std::size_t forms = 0;
    for (const std::string code : {"en", "zh-Hans", "zh-Hant", "es", "de", "fr", "ja", "ko"}) {
        const auto table = builtTable(code);
        const auto categories = categoriesOf(code);
        std::map<std::string, std::size_t> arity;
        for (const auto& [key, value] : table) {
            // Only keys holding the plural marker are forms; every other key is an ordinary text.
            if (key.find(StringsTable::pluralMarker) == std::string::npos) {
                continue;
            }
            // splitPluralKey yields the base key and the categories the form names, or nothing
            // when the marker names no category.
            const auto form = StringsTable::splitPluralKey(key);
            if (!form) {
                ADD_FAILURE() << code << ".lproj: \"" << key << "\" names no plural category";
                continue;
            }
            ++forms;
            // A language whose sampled rules give a single category never chooses between forms,
            // so any form in it is an error.
            EXPECT_GT(categories.size(), 1u) << code << ".lproj: \"" << key << "\" in a language with one form";
            EXPECT_TRUE(table.contains(form->key)) << code << ".lproj: \"" << key << "\" is a form of a missing text";
            for (const auto& category : form->categories) {
                EXPECT_TRUE(categories.contains(category)) << code << ".lproj: \"" << key << "\": " << category;
            }
            // The first form seen for a base key fixes how many categories its forms name; each
            // later form must name the same number.
            const auto [it, first] = arity.emplace(form->key, form->categories.size());
            EXPECT_EQ(it->second, form->categories.size())
                << code << ".lproj: forms of \"" << form->key << "\" disagree on the number of counts";
        }
    }
    // Requires more than 100 forms across all languages, so the checks above cannot pass merely
    // because no form was parsed.
    EXPECT_GT(forms, 100u);
}

TEST(TranslationTablesTest, EveryTableEntryIsWellFormed) {
    // A line the parser skipped would silently drop a translation: count the entries against the
    // lines that look like one.
    const fs::path resources = fs::path(QNT_SOURCE_DIR) / "resources";
    for (const auto& folder : fs::directory_iterator(resources)) {
        if (folder.path().extension() != ".lproj") {
            continue;
        }
        for (const auto& file : fs::directory_iterator(folder.path())) {
            if (file.path().extension() != ".strings") {
                continue;
            }
            const std::string text = readAll(file.path());
            std::istringstream lines(text);
            std::string line;
            std::size_t entryLines = 0;
            while (std::getline(lines, line)) {
                // Each line that starts with a double quote counts as one entry, so an entry the
                // parser dropped shows up as a shortfall.
                entryLines += !line.empty() && line.front() == '"';
            }
            EXPECT_EQ(StringsTable::parseEntries(text).size(), entryLines) << file.path();
        }
    }
}

TEST(TranslationTablesTest, EnglishSpellsAuthoriseOneWay) {
    // The English table writes British "-ise" ("analyse", "colour", "licence"); one button spelt
    // "Authorize" beside "Authorised folders" reads as a slip.
    for (const auto& [key, value] : builtTable("en")) {
        std::string lower = value;
        // Lower-casing goes through unsigned char, so tolower never gets a negative value from a
        // UTF-8 byte.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(lower.find("authoriz"), std::string::npos) << "\"" << key << "\" = \"" << value << "\"";
    }
}

} // namespace
} // namespace qnt
