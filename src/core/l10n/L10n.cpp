#include "l10n/L10n.h"

#include "l10n/StringsTable.h"
#include "platform/Bundle.h"
#include "platform/PathUtils.h"
#include "platform/PreferredLanguages.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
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

Cache& cache() {
    static Cache instance;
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

std::optional<std::string> lookup(std::string_view key, std::string_view code) {
    const auto table = bundle(code);
    if (!table) {
        return std::nullopt;
    }
    const auto it = table->find(std::string(key));
    if (it == table->end() || it->second == missingSentinel) {
        return std::nullopt;
    }
    return it->second;
}

void writeAppleLanguages(const std::string& code) {
    UserDefaults::standard().set("AppleLanguages", PlistValue(PlistValue::Array{PlistValue(code)}));
    UserDefaults::standard().set("AppleLocale", PlistValue(code));
}

} // namespace

std::optional<std::string> overrideCode() {
    auto stored = UserDefaults::standard().string("appLanguage");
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

std::string normalize(std::string_view tag) {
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
    return "en";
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
    if (auto hit = lookup(key, code)) {
        return *hit;
    }
    if (code == "zh-Hans") {
        return std::string(key);
    }
    if (code == "zh-Hant") {
        if (auto hit = lookup(key, "zh-Hans")) {
            return *hit;
        }
    }
    if (code != "en") {
        if (auto hit = lookup(key, "en")) {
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
    return formatText(translate(key, code), args, code);
}

void resetCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.tables.clear();
    c.directory.clear();
}

} // namespace L10n
} // namespace qnt
