#pragma once

#include "l10n/TextFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// The nine interface language choices, in the order the picker shows them.
enum class AppLanguage { system, en, zhHans, zhHant, es, de, fr, ja, ko };

namespace AppLanguages {
[[nodiscard]] const std::vector<AppLanguage>& allCases();
[[nodiscard]] std::string rawValue(AppLanguage language);
// Nothing for `system`, else the raw value.
[[nodiscard]] std::optional<std::string> code(AppLanguage language);
// Only "跟随系统" is translated; the language names are shown in their own language.
[[nodiscard]] std::string displayName(AppLanguage language);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<AppLanguage> fromRawValue(std::string_view raw);
} // namespace AppLanguages

// Translation of the Simplified-Chinese source texts (and a few symbolic keys) into the
// interface language, from the Localizable tables of the resource folder
// (<resources>/<code>.lproj/Localizable.strings). Each table is read once; a missing language
// folder is remembered as missing too. Thread-safe.
namespace L10n {

inline constexpr std::string_view missingSentinel = "__TARNIVALE_MISSING__";

// The pinned language ("appLanguage") as stored, an empty or unknown text included; nothing when
// absent, "system" or not a text.
[[nodiscard]] std::optional<std::string> overrideCode();
// Nothing, "" or "system" removes the pin.
void setOverrideCode(const std::optional<std::string>& code);
void setLanguage(AppLanguage language);
// The one of "en", "zh-Hans", "zh-Hant", "es", "de", "fr", "ja", "ko" that a language tag names
// ("zh_TW", "de-AT", ...); nothing for any other tag.
[[nodiscard]] std::optional<std::string> recognizedCode(std::string_view tag);
// Any language tag to one of the eight: recognizedCode, else "en".
[[nodiscard]] std::string normalize(std::string_view tag);
// The interface language in force, computed afresh on every call.
[[nodiscard]] std::string effectiveCode();
// The translation of key in the interface language; never fails (falls back to the key).
[[nodiscard]] std::string t(std::string_view key);
// The same for a given normalised code, whatever the interface language is.
[[nodiscard]] std::string translate(std::string_view key, const std::string& code);
// Whether some table of the fallback chain holds the key.
[[nodiscard]] bool hasKey(std::string_view key);
void syncAppleLanguages();

// t(key) filled with the arguments and the locale of effectiveCode(). When arguments are
// Counts, the translation is the table's plural form for their categories (StringsTable::
// pluralKey), chosen by the rules of the language of the table that answers; a form the table
// lacks falls back to the "other" form, then to the ordinary entry. A key without placeholders
// may take a Count too: a caption over a number then agrees with it ("File" over 1, "Files"
// over 2).
[[nodiscard]] std::string format(std::string_view key, std::initializer_list<FormatArg> args);

// The plural category ("zero", "one", "two", "few", "many", "other") that the language of a
// supported code uses for count; "other" for a language without plural forms or an unknown code.
[[nodiscard]] std::string pluralCategory(std::int64_t count, std::string_view code);

// Forgets the loaded tables. Pointing Bundle at another resource folder does so as well.
void resetCache();

} // namespace L10n
} // namespace qnt
