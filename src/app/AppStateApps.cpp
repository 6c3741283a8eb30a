/*
 * Keeps the installed applications with their icons and running state, and the leftovers of one
 * selected app. loadApps discovers and measures apps in the background, then publishes them with
 * icons, refreshes the running IDs and clears a selection whose app has gone. selectApp starts a
 * leftover search tagged with a generation number, so only the newest search for the
 * still-selected app lands. The selection helpers rebuild the set of ticked leftover URLs from a
 * test, and removeDeletedApp prunes an app by its path key.
 */
#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/DeletionSummary.h"
#include "l10n/Formatters.h"
#include "model/SharedBlocks.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

void AppState::loadApps(bool force) {
    // A load in progress is never restarted, and a finished one is repeated only when forced.
    if (m_appsLoading || (m_appsLoaded && !force)) {
        return;
    }
    setAppsLoading(true);
    // Clearing the loaded flag makes owningApp report no owners until the new list is published.
    setAppsLoaded(false);
    // The service functions are copied into the background lambda, so that work reads nothing from
    // the state.
    auto discover = m_services.discoverApps;
    auto measure = m_services.measureSize;
    runInBackground(
        // The list is published only once every size is known.
        [discover, measure] { return discoverMeasuredApps(discover, measure); },
        [](AppState& state, std::optional<std::vector<InstalledApp>> found) {
            // A discovery that failed outright leaves the previous list, but still ends the load.
            state.publishAppsWithIcons(found ? std::move(*found) : state.m_apps);
            state.setAppsLoading(false);
            state.setAppsLoaded(true);
            state.refreshRunningApps();
            // A selected app missing from the new list loses its selection and its leftovers.
            if (state.m_selectedAppID && !state.selectedApp()) {
                state.setSelectedAppID(std::nullopt);
                state.setLeftovers({});
                state.setSelectedLeftoverIDs({});
            }
        });
}

std::vector<InstalledApp>
AppState::discoverMeasuredApps(const std::function<std::vector<InstalledApp>()>& discover,
                               const std::function<std::int64_t(const std::string&)>& measure) {
    std::vector<InstalledApp> apps = discover();
    for (InstalledApp& app : apps) {
        // Apps are measured one after another, so one slow bundle delays the whole list.
        app.size = measure(app.url);
        app.sizeKnown = true;
    }
    return apps;
}

void AppState::publishAppsWithIcons(std::vector<InstalledApp> apps) {
    // Icons go into a fresh map that is swapped in before setApps, so the icon map matches the
    // list when it is set.
    std::map<std::string, QIcon> icons;
    for (const InstalledApp& app : apps) {
        icons[app.url] = m_services.iconForFile(app.url);
    }
    m_appIcons = std::move(icons);
    setApps(std::move(apps));
}

QIcon AppState::appIcon(const std::string& bundlePath) const {
    const auto it = m_appIcons.find(bundlePath);
    // An unknown path yields an empty icon.
    return it == m_appIcons.end() ? QIcon() : it->second;
}

void AppState::refreshRunningApps() {
    std::set<std::string> ids = m_services.runningApplications.bundleIDs();
    ids.erase(std::string()); // a process without an identifier is no application of ours
    setRunningBundleIDs(std::move(ids));
}

std::optional<InstalledApp> AppState::selectedApp() const {
    if (!m_selectedAppID) {
        return std::nullopt;
    }
    for (const auto& app : m_apps) {
        if (app.url == *m_selectedAppID) {
            return app;
        }
    }
    return std::nullopt;
}

void AppState::selectApp(const std::optional<InstalledApp>& app) {
    if (!app) {
        setSelectedAppID(std::nullopt);
        setLeftovers({});
        setSelectedLeftoverIDs({});
        return;
    }
    const std::string id = app->url;
    setSelectedAppID(id);
    setLeftovers({});
    setSelectedLeftoverIDs({});
    setLeftoversLoading(true);
    // Each selection bumps the generation. If A is selected (1) and then B (2), A's result arrives
    // tagged 1 and is dropped.
    const std::int64_t generation = ++m_leftoverGeneration;
    auto find = m_services.findLeftovers;
    runInBackground([find, found = *app] { return find(found); },
                    [generation, id](AppState& state, std::optional<std::vector<LeftoverItem>> items) {
                        // The id check also drops a result when the selection was cleared or
                        // replaced elsewhere, since those paths do not bump the generation.
                        if (state.m_leftoverGeneration != generation || state.m_selectedAppID != id) {
                            return;
                        }
                        // A failed search shows no leftovers but still ends loading.
                        state.setLeftovers(items ? std::move(*items) : std::vector<LeftoverItem>{});
                        state.setLeftoversLoading(false);
                        state.selectDefaultLeftovers();
                    });
}

bool AppState::isAppRunning(const InstalledApp& app) const {
    if (app.bundleID.empty()) {
        return false;
    }
    // The cached set can lag behind a quit request, so a miss falls back to asking the service
    // directly.
    return m_runningBundleIDs.count(app.bundleID) > 0 || m_services.runningApplications.isRunning(app.bundleID);
}

void AppState::quitApp(const InstalledApp& app) {
    if (app.bundleID.empty()) {
        return;
    }
    m_services.runningApplications.requestQuit(app.bundleID);
    showToast(L10n::format("正在请求退出 %@（如未退出请手动退出）", {oneLineText(app.name)}));
    // The state is the timer's context: a state that is gone by then is not called.
    QTimer::singleShot(m_services.quitRecheckDelay, this, [this] { refreshRunningApps(); });
}

std::vector<LeftoverItem> AppState::selectedLeftoverItems() const {
    return LeftoverSelection::removed(m_leftovers, m_selectedLeftoverIDs);
}

std::int64_t AppState::selectedLeftoverBytes() const {
    return SharedBlocks::freed(SharedBlocks::partsOf(selectedLeftoverItems()));
}

void AppState::toggleLeftover(const LeftoverItem& item) {
    // Inside a ticked folder an item goes with it: it cannot be left behind on its own.
    if (LeftoverSelection::tickedFolderHolding(m_leftovers, m_selectedLeftoverIDs, item)) {
        return;
    }
    auto ids = m_selectedLeftoverIDs;
    // erase returns zero when the URL was not ticked, so this one call decides the toggle either
    // way.
    if (!ids.erase(item.url)) {
        ids.insert(item.url);
    }
    setSelectedLeftoverIDs(std::move(ids));
}

void AppState::selectLeftoversWhere(const std::function<bool(const LeftoverItem&)>& test) {
    // Every select helper replaces the whole selection rather than adding to it.
    std::set<std::string> ids;
    for (const auto& item : m_leftovers) {
        if (test(item)) {
            ids.insert(item.url);
        }
    }
    setSelectedLeftoverIDs(std::move(ids));
}

void AppState::selectDefaultLeftovers() {
    selectLeftoversWhere([](const LeftoverItem& item) {
        // Default ticks exclude anything not rated safe, anything needing admin rights and system
        // apps.
        return item.risk == SafetyLevel::safe && !item.requiresAdmin && !item.isSystemApp;
    });
}

void AppState::selectAllLeftovers() {
    selectLeftoversWhere([](const LeftoverItem&) { return true; });
}

void AppState::selectOnlyAppBundle() {
    selectLeftoversWhere([](const LeftoverItem& item) { return item.kind == LeftoverKind::appBundle; });
}

void AppState::selectAllSafeLeftovers() {
    selectLeftoversWhere([](const LeftoverItem& item) { return item.risk == SafetyLevel::safe; });
}

void AppState::removeDeletedApp(const std::string& bundlePath) {
    // Both sides are compared through DeletionSummary::pathKey, not as raw strings.
    const std::string key = DeletionSummary::pathKey(bundlePath);
    auto apps = m_apps;
    std::erase_if(apps, [&](const InstalledApp& app) { return DeletionSummary::pathKey(app.url) == key; });
    // setApps runs only when an entry was actually removed.
    if (apps.size() != m_apps.size()) {
        setApps(std::move(apps));
    }
    // Removing the selected app also clears its leftovers and their ticks.
    if (m_selectedAppID && DeletionSummary::pathKey(*m_selectedAppID) == key) {
        setSelectedAppID(std::nullopt);
        setLeftovers({});
        setSelectedLeftoverIDs({});
    }
}

} // namespace qnt
