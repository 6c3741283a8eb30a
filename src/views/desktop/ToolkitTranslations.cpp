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

namespace {

// The toolkit's words that its tables for some languages lack, looked up only where the table in
// place has none: the toolkit names the kind of a folder or a drive in the folder panel under a
// context its older tables do not hold (only the German one does), and would show it in English.
class MissingWords : public QTranslator {
public:
    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                                    int /*n*/) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || sourceText == nullptr) {
            return {};
        }
        if (qstrcmp(sourceText, "Folder") == 0) {
            return QString::fromStdString(L10n::t("文件夹"));
        }
        if (qstrcmp(sourceText, "Drive") == 0) {
            return QString::fromStdString(L10n::t("磁盘"));
        }
        return {};
    }
    [[nodiscard]] bool isEmpty() const override { return false; }
};

} // namespace

bool follow() {
    // Put in place first, once: the toolkit's own table, put in place after it, is asked first.
    static std::unique_ptr<MissingWords> missingWords;
    if (!missingWords && QCoreApplication::instance() != nullptr) {
        missingWords = std::make_unique<MissingWords>();
        QCoreApplication::installTranslator(missingWords.get());
    }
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
