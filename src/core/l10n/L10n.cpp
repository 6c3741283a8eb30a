#include "l10n/L10n.h"

#include "l10n/StringsTable.h"
#include "platform/Bundle.h"
#include "platform/PathUtils.h"
#include "platform/PreferredLanguages.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace qnt {

namespace AppLanguages {

const std::vector<AppLanguage>& allCases() {
    static const std::vector<AppLanguage> all{AppLanguage::system, AppLanguage::en, AppLanguage::zhHans,
                                              AppLanguage::zhHant, AppLanguage::es, AppLanguage::de,
                                              AppLanguage::fr,     AppLanguage::ja, AppLanguage::ko};
    return all;
}

std::string rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::system:
        return "system";
    case AppLanguage::en:
        return "en";
    case AppLanguage::zhHans:
        return "zh-Hans";
    case AppLanguage::zhHant:
        return "zh-Hant";
    case AppLanguage::es:
        return "es";
    case AppLanguage::de:
        return "de";
    case AppLanguage::fr:
        return "fr";
    case AppLanguage::ja:
        return "ja";
    case AppLanguage::ko:
        return "ko";
    }
    return "system";
}

std::optional<std::string> code(AppLanguage language) {
    if (language == AppLanguage::system) {
        return std::nullopt;
    }
    return rawValue(language);
}

std::string displayName(AppLanguage language) {
    switch (language) {
    case AppLanguage::system:
        return L10n::t("跟随系统");
    case AppLanguage::en:
        return "English";
    case AppLanguage::zhHans:
        return "简体中文";
    case AppLanguage::zhHant:
        return "繁體中文";
    case AppLanguage::es:
        return "Español";
    case AppLanguage::de:
        return "Deutsch";
    case AppLanguage::fr:
        return "Français";
    case AppLanguage::ja:
        return "日本語";
    case AppLanguage::ko:
        return "한국어";
    }
    return {};
}

std::optional<AppLanguage> fromRawValue(std::string_view raw) {
    for (AppLanguage language : allCases()) {
        if (rawValue(language) == raw) {
            return language;
        }
    }
    return std::nullopt;
}

} // namespace AppLanguages

namespace L10n {

namespace {

using Table = std::unordered_map<std::string, std::string>;

// The eight codes normalize() yields. Folder names are built only from these, never from a
// stored setting, so that no setting can name a path.
constexpr std::array<std::string_view, 8> kSupportedCodes{"en", "zh-Hans", "zh-Hant", "es", "de", "fr", "ja", "ko"};

// Loaded tables per code. A missing folder is remembered as an empty pointer: the resources do
// not change while the program runs, and probing the disk for every text at every redraw would
// not do. The cache belongs to one resource folder and starts over when that folder changes.
struct Cache {
    std::mutex mutex;
    std::string directory;
    std::unordered_map<std::string, std::shared_ptr<const Table>> tables;
};

// Never destroyed: a settings write that is still running while the program ends words its
// failure with these tables, after the statics made later than the settings are gone.
Cache& cache() {
    static Cache& instance = *new Cache;
    return instance;
}

std::shared_ptr<const Table> loadTable(std::string_view code) {
    const auto folder = Bundle::pathForResource(std::string(code), "lproj");
    if (!folder) {
        return nullptr;
    }
    std::ifstream in(PathUtils::appending(*folder, "Localizable.strings"), std::ios::binary);
    auto table = std::make_shared<Table>();
    if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        *table = StringsTable::parse(bytes.str());
    }
    return table;
}

// The table of a supported code; nothing when its folder is missing.
std::shared_ptr<const Table> bundle(std::string_view code) {
    if (std::find(kSupportedCodes.begin(), kSupportedCodes.end(), code) == kSupportedCodes.end()) {
        return nullptr;
    }
    const std::string directory = Bundle::resourcesDirectory();
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (c.directory != directory) {
            c.tables.clear();
            c.directory = directory;
        }
        if (auto it = c.tables.find(std::string(code)); it != c.tables.end()) {
            return it->second;
        }
    }
    // Loaded outside the lock; two threads that miss at once both load, the later one wins.
    auto table = loadTable(code);
    std::lock_guard lock(c.mutex);
    if (c.directory == directory) {
        c.tables.insert_or_assign(std::string(code), table);
    }
    return table;
}

std::optional<std::string> entry(const Table& table, const std::string& key) {
    const auto it = table.find(key);
    if (it == table.end() || it->second == missingSentinel) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::string> lookup(std::string_view key, std::string_view code) {
    const auto table = bundle(code);
    if (!table) {
        return std::nullopt;
    }
    return entry(*table, std::string(key));
}

// The tables a text is looked for in, in order; after them the key itself is the text.
std::vector<std::string_view> fallbackChain(std::string_view code) {
    std::vector<std::string_view> chain{code};
    if (code == "zh-Hant") {
        chain.emplace_back("zh-Hans");
    }
    if (code != "en" && code != "zh-Hans") {
        chain.emplace_back("en");
    }
    return chain;
}

// The category lists to try for counts of the given categories, best first: the exact ones,
// then with more and more of them taken as "other". Beyond a few counts only the exact and the
// all-"other" lists are tried, so that the candidates stay few.
std::vector<std::vector<std::string>> candidateCategories(const std::vector<std::string>& categories) {
    const std::size_t n = categories.size();
    std::vector<std::vector<std::string>> candidates;
    auto add = [&](std::vector<std::string> list) {
        if (std::find(candidates.begin(), candidates.end(), list) == candidates.end()) {
            candidates.push_back(std::move(list));
        }
    };
    if (n > 4) {
        add(categories);
        add(std::vector<std::string>(n, "other"));
        return candidates;
    }
    for (std::size_t others = 0; others <= n; ++others) {
        for (unsigned mask = 0; mask < (1U << n); ++mask) {
            if (static_cast<std::size_t>(std::popcount(mask)) != others) {
                continue;
            }
            std::vector<std::string> list = categories;
            for (std::size_t i = 0; i < n; ++i) {
                if (mask & (1U << i)) {
                    list[i] = "other";
                }
            }
            add(std::move(list));
        }
    }
    return candidates;
}

// The form of key for the counts in one language's table: the best plural form it holds, else
// its ordinary entry; nothing when it has neither.
std::optional<std::string> lookupCounted(std::string_view key, std::string_view code,
                                         const std::vector<std::int64_t>& counts) {
    const auto table = bundle(code);
    if (!table) {
        return std::nullopt;
    }
    std::vector<std::string> categories;
    categories.reserve(counts.size());
    for (std::int64_t count : counts) {
        categories.push_back(pluralCategory(count, code));
    }
    for (const auto& candidate : candidateCategories(categories)) {
        if (auto hit = entry(*table, StringsTable::pluralKey(key, candidate))) {
            return hit;
        }
    }
    return entry(*table, std::string(key));
}

void writeAppleLanguages(const std::string& code) {
    UserDefaults::standard().set("AppleLanguages", PlistValue(PlistValue::Array{PlistValue(code)}));
    UserDefaults::standard().set("AppleLocale", PlistValue(code));
}

} // namespace

std::optional<std::string> overrideCode() {
    auto stored = UserDefaults::standard().string("appLanguage");
    // Any other text pins the interface too: what names no language (an empty text included)
    // normalises to English.
    if (!stored || *stored == "system") {
        return std::nullopt;
    }
    return stored;
}

void setOverrideCode(const std::optional<std::string>& code) {
    if (!code || code->empty() || *code == "system") {
        UserDefaults::standard().remove("appLanguage");
    } else {
        UserDefaults::standard().set("appLanguage", PlistValue(*code));
    }
}

void setLanguage(AppLanguage language) {
    const auto code = AppLanguages::code(language);
    setOverrideCode(code);
    if (code) {
        writeAppleLanguages(*code);
    } else {
        UserDefaults::standard().remove("AppleLanguages");
        UserDefaults::standard().remove("AppleLocale");
    }
}

std::optional<std::string> recognizedCode(std::string_view tag) {
    std::string t(tag);
    for (char& c : t) {
        if (c == '_') {
            c = '-';
        }
    }
    t = PathUtils::toLower(t);
    if (t.starts_with("zh")) {
        for (std::string_view marker : {"hant", "tw", "hk", "mo"}) {
            if (t.find(marker) != std::string::npos) {
                return "zh-Hant";
            }
        }
        return "zh-Hans";
    }
    for (std::string_view prefix : {"en", "es", "de", "fr", "ja", "ko"}) {
        if (t.starts_with(prefix)) {
            return std::string(prefix);
        }
    }
    return std::nullopt;
}

std::string normalize(std::string_view tag) {
    return recognizedCode(tag).value_or("en");
}

std::string effectiveCode() {
    if (auto pinned = overrideCode()) {
        return normalize(*pinned);
    }
    const auto preferred = PreferredLanguages::current();
    return normalize(preferred.empty() ? std::string_view("en") : std::string_view(preferred.front()));
}

std::string t(std::string_view key) {
    return translate(key, effectiveCode());
}

std::string translate(std::string_view key, const std::string& code) {
    for (std::string_view table : fallbackChain(code)) {
        if (auto hit = lookup(key, table)) {
            return *hit;
        }
    }
    return std::string(key);
}

bool hasKey(std::string_view key) {
    const std::string code = effectiveCode();
    if (lookup(key, code)) {
        return true;
    }
    if (code == "zh-Hant" && lookup(key, "zh-Hans")) {
        return true;
    }
    return code != "en" && lookup(key, "en").has_value();
}

void syncAppleLanguages() {
    const auto code = overrideCode();
    if (!code) {
        return;
    }
    const auto languages = UserDefaults::standard().stringArray("AppleLanguages").value_or(std::vector<std::string>{});
    if (languages.empty() || languages.front() != *code) {
        writeAppleLanguages(*code);
    }
}

std::string format(std::string_view key, std::initializer_list<FormatArg> args) {
    const std::string code = effectiveCode();
    std::vector<std::int64_t> counts;
    for (const FormatArg& arg : args) {
        if (const auto* count = std::get_if<Count>(&arg)) {
            counts.push_back(count->value);
        }
    }
    if (counts.empty()) {
        return formatText(translate(key, code), args, code);
    }
    for (std::string_view table : fallbackChain(code)) {
        if (auto hit = lookupCounted(key, table, counts)) {
            return formatText(*hit, args, code);
        }
    }
    return formatText(key, args, code);
}

std::string pluralCategory(std::int64_t count, std::string_view code) {
    if (std::find(kSupportedCodes.begin(), kSupportedCodes.end(), code) == kSupportedCodes.end()) {
        return "other";
    }
    // Rules are made once per language; select() runs under the lock as well, which costs little
    // beside the table look-ups around it.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::PluralRules>, std::less<>> rules;
    std::lock_guard lock(mutex);
    auto it = rules.find(code);
    if (it == rules.end()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::forLanguageTag(code, status);
        std::unique_ptr<icu::PluralRules> made;
        if (U_SUCCESS(status)) {
            made.reset(icu::PluralRules::forLocale(locale, status));
        }
        if (U_FAILURE(status)) {
            made.reset();
        }
        it = rules.emplace(std::string(code), std::move(made)).first;
    }
    if (!it->second) {
        return "other";
    }
    std::string category;
    it->second->select(static_cast<double>(count)).toUTF8String(category);
    return category.empty() ? std::string("other") : category;
}

void resetCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.tables.clear();
    c.directory.clear();
}

} // namespace L10n
} // namespace qnt
