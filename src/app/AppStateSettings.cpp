#include "app/AppState.h"

#include "app/MainThreadHandover.h"
#include "app/UpdaterService.h"
#include "platform/UserDefaults.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qnt {

bool AppState::boolSetting(const std::string& key) const {
    return UserDefaults::standard().boolValue(key);
}

double AppState::numberSetting(const std::string& key) const {
    return UserDefaults::standard().doubleValue(key);
}

void AppState::setSetting(const std::string& key, PlistValue value) {
    UserDefaults::standard().set(key, std::move(value));
    announceWholeStateChange();
}

const std::vector<double>& AppState::fontScaleChoices() {
    static const std::vector<double> values = {100, 115, 130, 140};
    return values;
}

const std::vector<double>& AppState::minFileSizeChoices() {
    static const std::vector<double> values = {0.25, 1.0, 4.0, 16.0};
    return values;
}

void AppState::registerSettingAcceptance() {
    // A hand-edited value such as a text size of "inf" would otherwise leave a window with no
    // text in it and no way back from inside the program.
    const auto number = [](const PlistValue& value) -> std::optional<double> {
        const auto& storage = value.storage();
        if (!std::holds_alternative<std::int64_t>(storage) && !std::holds_alternative<double>(storage)) {
            return std::nullopt;
        }
        return value.asDouble();
    };
    const auto within = [number](const std::vector<double>& choices) {
        return [number, low = choices.front(), high = choices.back()](const PlistValue& value) {
            const double n = number(value).value_or(std::nan(""));
            return n >= low && n <= high; // not a number fails both
        };
    };
    const auto isBoolean = [](const PlistValue& value) { return std::holds_alternative<bool>(value.storage()); };
    auto& defaults = UserDefaults::standard();
    defaults.registerAcceptance("fontScale", within(fontScaleChoices()));
    // Any size the scan can use is used as stored, 20 MB as much as 256 KB.
    defaults.registerAcceptance("minFileSizeMB", [number](const PlistValue& value) {
        const auto n = number(value);
        return n && minFileSizeBytes(*n).has_value();
    });
    for (const char* key :
         {"enablePermanentDelete", "autoQuitApps", "allowAdminDelete", UpdaterService::automaticChecksKey}) {
        defaults.registerAcceptance(key, isBoolean);
    }
}

void AppState::reportSettingsThatCannotBeSaved() {
    // The store reports on its writing thread, where the state may be going at that very moment:
    // it is looked at only on the main thread, where the alert is made.
    UserDefaults::standard().setWriteFailureHandler(
        [self = QPointer<AppState>(this)](const UserDefaults::WriteFailure& failure) {
            deliverTo(self, [failure](AppState& state) {
                state.setAlertMessage(L10n::format("设置无法保存：「%@」：%@。所做的更改只在本次运行中有效。",
                                                   {failure.path, failure.reason}));
            });
        });
}

std::vector<BookmarkStore::AuthorizedDirectory> AppState::authorizedDirectories() const {
    return m_services.authorizedFolders();
}

void AppState::clearScanResults() {
    // The scan's flag, generation and token stay as they are: a running scan still ends normally.
    setRootNode(nullptr);
    setCurrentNode(nullptr);
    setSelectedNode(nullptr);
    setScanRootURL(std::nullopt);
    setSection(Section::analysis);
}

bool AppState::automaticallyChecksForUpdates() const {
    return m_services.updater().automaticallyChecksForUpdates();
}

void AppState::setAutomaticallyChecksForUpdates(bool value) {
    m_services.updater().setAutomaticallyChecksForUpdates(value);
    announceWholeStateChange();
}

void AppState::checkForUpdates() {
    m_services.updater().checkForUpdates();
}

std::string AppState::currentVersionDescription() const {
    return m_services.updater().currentVersionDescription();
}

} // namespace qnt
