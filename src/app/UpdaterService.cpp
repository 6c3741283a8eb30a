/*
 * Gives the program its one path to updating: Info.plist values come through an exchangeable
 * reader, and an installed factory makes the updater controller lazily. Without a controller, a
 * manual check shows a notice through the installed presenter, and that notice may open the
 * download page through the opener. The automatic-check flag lives in the user defaults whatever
 * acts on it.
 */
#include "app/UpdaterService.h"

#include "l10n/L10n.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QUrl>

namespace qnt {

namespace {

std::optional<PlistValue> readOwnInfo(const std::string& key) {
    if (auto value = Bundle::infoValue(key)) {
        return PlistValue(std::move(*value));
    }
    return std::nullopt;
}

std::optional<std::string> nonEmptyText(const std::optional<PlistValue>& value) {
    // Only text counts: a missing key, a value of another type or an empty string all give
    // nothing.
    if (!value || value->asString() == nullptr || value->asString()->empty()) {
        return std::nullopt;
    }
    return *value->asString();
}

} // namespace

UpdaterService& UpdaterService::shared() {
    static UpdaterService service;
    return service;
}

// No presenter is set until setNoticePresenter is called, so until then a check without a
// controller shows nothing.
UpdaterService::UpdaterService()
    : UpdaterService(readOwnInfo, nullptr,
                     [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }) {}

UpdaterService::UpdaterService(InfoReader info, NoticePresenter presenter, URLOpener opener)
    : m_info(std::move(info)), m_presenter(std::move(presenter)), m_opener(std::move(opener)) {}

bool UpdaterService::isConfigured() const {
    return nonEmptyText(m_info(feedURLKey)).has_value() && nonEmptyText(m_info(publicKeyKey)).has_value();
}

void UpdaterService::startIfConfigured() {
    // A factory that returns null leaves no controller, and the next call asks it again.
    if (m_controller == nullptr && m_factory && isConfigured()) {
        m_controller = m_factory();
    }
}

void UpdaterService::checkForUpdates() {
    startIfConfigured();
    // Without an update mechanism in this build a configured feed cannot be checked either; the
    // user still learns where to get a new version.
    if (m_controller == nullptr) {
        presentUnavailableNotice();
        return;
    }
    m_controller->checkForUpdates();
}

void UpdaterService::setAutomaticallyChecksForUpdates(bool value) {
    startIfConfigured();
    UserDefaults::standard().set(automaticChecksKey, value);
}

bool UpdaterService::automaticallyChecksForUpdates() const {
    return UserDefaults::standard().boolValue(automaticChecksKey);
}

std::string UpdaterService::currentVersionDescription() const {
    const auto text = [this](const char* key) {
        const auto value = m_info(key);
        // Only a value that is not text gives the dash; an empty string stays empty, so this reads
        // "1.2 (45)" or "1.2 (—)".
        return value && value->asString() != nullptr ? *value->asString() : std::string("—");
    };
    return text("CFBundleShortVersionString") + " (" + text("CFBundleVersion") + ")";
}

std::optional<std::string> UpdaterService::downloadPage() const {
    // A non-empty Info.plist value that fails the check below gives nothing; the built-in address
    // stands in only when the key is absent or empty.
    const std::string address = nonEmptyText(m_info(downloadPageKey)).value_or(defaultDownloadPageURL);
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "https" && scheme != "http") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return address;
}

void UpdaterService::presentUnavailableNotice() {
    const Notice notice{L10n::t("自动更新尚未配置"), L10n::t("这个构建没有内置自动更新，请到官网下载最新版本。"),
                        L10n::t("打开官网"), L10n::t("好")};
    // No page is opened when there is no presenter or when the user chose the close button.
    if (!m_presenter || !m_presenter(notice)) {
        return;
    }
    if (const auto page = downloadPage(); page && m_opener) {
        m_opener(*page);
    }
}

} // namespace qnt
