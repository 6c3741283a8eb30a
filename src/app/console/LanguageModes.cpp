/*
 * Two console modes that print translations. runLanguageCycle pins each language in turn through
 * the shared L10n setting and hands it back to the system at the end, so anything run afterwards
 * sees the system language again. runLanguageReport only reads the language in force.
 */
#include "app/console/LanguageModes.h"

#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"

#include <optional>
#include <string_view>

namespace qnt::LanguageModes {

int runLanguageCycle(std::ostream& out) {
    for (AppLanguage language : AppLanguages::allCases()) {
        if (language == AppLanguage::system) {
            continue;
        }
        L10n::setLanguage(language);
        out << AppLanguages::rawValue(language) << ": brand=" << L10n::t("QNTarnivale")
            << " | btm=" << L10n::t("读取 BTM（管理员）") << " | status=" << L10n::t("空间紧张") << '\n';
    }
    L10n::setLanguage(AppLanguage::system);
    return 0;
}

int runLanguageReport(std::ostream& out) {
    out << "code=" << L10n::effectiveCode() << '\n';
    out << "space=" << L10n::t("空间分析") << '\n';
    static constexpr std::string_view symbolicKey = "knowledge.applications.summary";
    out << "known=" << (L10n::hasKey(symbolicKey) ? "true" : "false") << " value=" << L10n::t(symbolicKey) << '\n';
    // The same explanation is printed as stored and then through localized, so the two lines show
    // what translation changes.
    const DirectoryInfo info =
        DirectoryKnowledge::describe("/Applications/Quark.app", "Quark.app", true, std::nullopt, 0, 0);
    out << "raw=" << info.summary << '\n';
    out << "loc=" << DirectoryKnowledge::localized(info).summary << '\n';
    return 0;
}

} // namespace qnt::LanguageModes
