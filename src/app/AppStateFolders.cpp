/*
 * Finds tree nodes by path, adds and removes authorized folders, and switches the app language,
 * all through the injected services. After each folder change, the authorized-folder count is read
 * back from the services and the whole state is announced as changed. A successful authorization
 * also shows a toast naming the folder's last component. A language change also publishes the new
 * language, stores its effective code and sets an alert message.
 */
#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"

#include <string>
#include <string_view>

namespace qnt {

FileNode::Ptr AppState::findNode(const std::string& path) const {
    const std::optional<TreeFollow::Reach> reached = TreeFollow::reach(m_rootNode, path);
    // A node is returned only when the whole path was reached; a partial reach that leaves
    // components missing gives null.
    return reached && reached->missing.empty() ? reached->node : nullptr;
}

void AppState::announceAuthorized(const std::string& folder) {
    setAuthorizedDirectoryCount(m_services.authorizedFolderCount());
    // The settings page lists the store's folders, which are no property of ours.
    announceWholeStateChange();
    showToast(L10n::format("已授权：%@", {oneLineText(PathUtils::lastComponent(folder))}));
}

void AppState::addAuthorizedDirectory() {
    const auto folder = m_services.addUserChosenFolder();
    if (!folder) {
        return;
    }
    announceAuthorized(*folder);
}

bool AppState::authorizeSpecificDirectory(const std::string& path) {
    const auto folder = m_services.pickFolder(
        {L10n::t("授权"), L10n::t("请选择要授权的目录（已定位到目标位置，直接点击「授权」即可）"), path});
    // A cancelled picker and a folder the store refuses both return false, and no count refresh or
    // toast happens.
    if (!folder || !m_services.addAuthorizedFolder(*folder)) {
        return false;
    }
    announceAuthorized(*folder);
    return true;
}

void AppState::removeAuthorizedDirectory(const BookmarkStore::AuthorizedDirectory& directory) {
    m_services.removeAuthorizedFolder(directory);
    setAuthorizedDirectoryCount(m_services.authorizedFolderCount());
    announceWholeStateChange();
}

void AppState::setLanguage(AppLanguage language) {
    L10n::setLanguage(language);
    publishLanguage(language);
    setLanguageCode(L10n::effectiveCode());
    announceWholeStateChange();
    setAlertMessage(L10n::t("语言设置将在下次启动时生效，请完全退出应用后重新打开。"));
}

} // namespace qnt
