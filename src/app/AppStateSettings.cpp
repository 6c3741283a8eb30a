#include "app/AppState.h"

#include "platform/UserDefaults.h"

#include <optional>
#include <string>
#include <utility>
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
