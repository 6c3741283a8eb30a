#include "views/desktop/ToolkitTranslations.h"

#include "l10n/L10n.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <optional>

namespace qnt::ToolkitTranslations {

QString fileName(const std::string& code) {
    if (code == "en") {
        return {};
    }
    // The toolkit names its files by region where the script tells the written language apart.
    if (code == "zh-Hans") {
        return QStringLiteral("qtbase_zh_CN");
    }
    if (code == "zh-Hant") {
        return QStringLiteral("qtbase_zh_TW");
    }
    return QStringLiteral("qtbase_") + QString::fromStdString(code);
}

bool follow() {
    // The one translation in place and the language it is for; a language switch replaces it.
    static std::unique_ptr<QTranslator> installed;
    static std::optional<std::string> language;
    const std::string code = L10n::effectiveCode();
    if (language == code) {
        return installed != nullptr;
    }
    language = code;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString name = fileName(code);
    if (name.isEmpty()) {
        return false;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    installed = std::move(translator);
    return true;
}

} // namespace qnt::ToolkitTranslations
