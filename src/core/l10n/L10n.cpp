#include "l10n/L10n.h"

namespace qnt {
namespace AppLanguages {
const std::vector<AppLanguage>& allCases() {
    static const std::vector<AppLanguage> all{AppLanguage::system, AppLanguage::en, AppLanguage::zhHans,
                                              AppLanguage::zhHant, AppLanguage::es, AppLanguage::de,
                                              AppLanguage::fr,     AppLanguage::ja, AppLanguage::ko};
    return all;
}
std::string rawValue(AppLanguage) {
    return {};
}
std::optional<std::string> code(AppLanguage) {
    return std::nullopt;
}
std::string displayName(AppLanguage) {
    return {};
}
std::optional<AppLanguage> fromRawValue(std::string_view) {
    return std::nullopt;
}
} // namespace AppLanguages

namespace L10n {
std::optional<std::string> overrideCode() {
    return std::nullopt;
}
void setOverrideCode(const std::optional<std::string>&) {}
void setLanguage(AppLanguage) {}
std::string normalize(std::string_view) {
    return "en";
}
std::string effectiveCode() {
    return "zh-Hans";
}
std::string t(std::string_view key) {
    return std::string(key);
}
bool hasKey(std::string_view) {
    return false;
}
void syncAppleLanguages() {}
std::string format(std::string_view key, std::initializer_list<FormatArg> args) {
    return formatText(t(key), args, effectiveCode());
}
void resetCache() {}
} // namespace L10n
} // namespace qnt
