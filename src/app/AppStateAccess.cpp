/*
 * Answers access questions for the app state. Full disk access and per-path authorization are
 * passed through to the services, and folder ownership is looked up in the loaded app list.
 * authorizeRecommendedDirectories asks only for recommended folders that are not yet covered, then
 * requests an app load without forcing it.
 */
#include "app/AppState.h"

#include "platform/PathUtils.h"
#include "services/AppInventory.h"
#include "services/BookmarkStore.h"

#include <string>

namespace qnt {

bool AppState::hasFullDiskAccess() const {
    return m_services.hasFullDiskAccess();
}

bool AppState::isPathAuthorized(const std::string& path) const {
    return m_services.isPathAuthorized(path);
}

void AppState::authorizeRecommendedDirectories() {
    const std::string home = realHomeDirectory();
    for (const auto& entry : recommendedDirectories(home)) {
        const std::string& p = entry.path;
        // Each test is made just before its turn: a folder confirmed earlier in the walk can
        // cover the ones after it.
        if (isPathAuthorized(p)) {
            continue;
        }
        // A folder below home, other than home itself or /Applications, counts as covered when
        // home is authorized or the preview override is set. For example, with home /Users/a, an
        // authorized home lets /Users/a/Documents be skipped.
        const bool homeSubfolder = p != "/Applications" && p != home && PathUtils::isSameOrBelow(p, home);
        if (homeSubfolder && (previewAuthorizationOverride || isPathAuthorized(home))) {
            continue;
        }
        (void)authorizeSpecificDirectory(p);
    }
    // With force false this loads only when no list is loaded or loading, so an existing list
    // stays as it is.
    loadApps(false);
}

bool AppState::permanentDeleteEnabled() const {
    return boolSetting("enablePermanentDelete");
}

const InstalledApp* AppState::owningApp(const FileNode& node) const {
    // While apps are unloaded or reloading, no owner is reported.
    if (!m_appsLoaded) {
        return nullptr;
    }
    const std::string path = node.path();
    const InstalledApp* owner = appOwningPath(path);
    // A bundle is not reported as owned by itself: when the node's path equals the owner's url,
    // the result is null.
    return owner && owner->url == path ? nullptr : owner;
}

const InstalledApp* AppState::appOwningPath(const std::string& path) const {
    return AppInventory::owner(path, m_apps);
}

std::string AppState::realHomeDirectory() {
    return BookmarkStore::realHomeDirectory();
}

} // namespace qnt
