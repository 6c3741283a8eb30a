#include "app/AppState.h"

#include "app/AppStateJobs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qnt {

namespace {

// The folder the renderer scans and discovers applications in; a fixed macOS location.
const std::string kApplications = "/Applications";
// Files below 1 MB are folded into their folders, as in a scan with the default setting.
constexpr std::int64_t kMinFileSize = 1'000'000;
// The duration the analysis header shows: a scan the renderer ran is not one the user timed.
constexpr double kShownScanDuration = 0.42;

} // namespace

const InstalledApp* AppState::largestUserApp(const std::vector<InstalledApp>& apps) {
    const InstalledApp* largest = nullptr;
    for (const InstalledApp& app : apps) {
        if (!app.isSystem && (largest == nullptr || app.size > largest->size)) {
            largest = &app;
        }
    }
    return largest;
}

void AppState::fillForPreview(Section section, bool scanApplications) {
    setSection(section);
    previewAuthorizationOverride = true;
    // The sidebar's card then shows its authorised form.
    setAuthorizedDirectoryCount(std::max<std::int64_t>(m_authorizedDirectoryCount, 2));

    // Discovery always looks in "/Applications"; every bundle is measured before any icon is
    // fetched, as the list would be published after a load.
    publishAppsWithIcons(discoverMeasuredApps(m_services.discoverApps, m_services.measureSize));
    setAppsLoaded(true);
    refreshRunningApps();

    // Nothing ever cancels this scan; its progress is not shown, and the busy flag, generation
    // and notice of a user's scan are left alone.
    if (scanApplications) {
        const ScanCancellation token;
        if (FileNode::Ptr tree = m_services.scanTree(kApplications, kMinFileSize, token, {})) {
            tree->finalizeTree();
            setRootNode(tree);
            setCurrentNode(tree);
            setSelectedNode(tree->children.empty() ? nullptr : tree->children.front());
            setScanRootURL(kApplications);
            setLastScanDuration(kShownScanDuration);
        }
    }

    if (section == Section::systemData) {
        const ScanCancellation token;
        setSystemDataContributors(m_services.measureSystemData(m_services.systemDataContributors(), token, {}, {}));
        setSystemDataSnapshots(m_services.localSnapshots());
    } else if (section == Section::apps) {
        if (const InstalledApp* app = largestUserApp(m_apps)) {
            const InstalledApp chosen = *app;
            setSelectedAppID(chosen.url);
            setLeftovers(m_services.findLeftovers(chosen));
            selectDefaultLeftovers();
        }
    }
}

} // namespace qnt
