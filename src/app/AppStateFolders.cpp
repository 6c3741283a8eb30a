#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"

#include <string>
#include <string_view>

namespace qnt {

FileNode::Ptr AppState::findNode(const std::string& path) const {
    if (!m_rootNode) {
        return nullptr;
    }
    const std::string rootPath = m_rootNode->path();
    if (path == rootPath) {
        return m_rootNode;
    }
    std::string_view rest;
    if (rootPath == "/") {
        if (path.empty() || path.front() != '/') {
            return nullptr;
        }
        rest = std::string_view(path).substr(1);
    } else if (path.size() > rootPath.size() && path.compare(0, rootPath.size(), rootPath) == 0 &&
               path[rootPath.size()] == '/') {
        rest = std::string_view(path).substr(rootPath.size() + 1);
    } else {
        return nullptr;
    }
    FileNode::Ptr node = m_rootNode;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        FileNode::Ptr next;
        for (const auto& child : node->children) {
            if (child->name == part) {
                next = child;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        node = next;
    }
    return node;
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
