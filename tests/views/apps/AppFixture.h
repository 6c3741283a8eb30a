#pragma once

// Application bundles and their leftovers built under a temporary root and home, and the state's
// services pointed at them through the parameters the core takes for other roots: discovery in
// <root>/Applications, leftovers in <root>/home/Library, the Trash in <root>/home/.local/share.

#include "FakeServices.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "app/AppState.h"
#include "engine/FileSizeCalculator.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"
#include "services/LeftoverFinder.h"
#include "views/apps/AppDetailView.h"
#include "views/apps/AppsView.h"

#include "Parts.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace qnt::test {

class AppFixture {
public:
    AppFixture() {
        namespace fs = std::filesystem;
        fs::copy(std::string(QNT_FIXTURES_DIR) + "/apps", applications(), fs::copy_options::recursive);
        // Sizes that order the user applications: Super Editor, Chat Desk, then the rest.
        writeFile(applications() + "/Super Editor.app/Contents/MacOS/SuperEditor", std::string(300'000, 'x'));
        writeFile(applications() + "/Chat Desk.app/Contents/MacOS/Chat Desk", std::string(100'000, 'x'));
        writeFile(applications() + "/zeta.app/Contents/MacOS/zeta", std::string(500'000, 'x'));
        // Super Editor's leftovers: four safe (with the bundle), three to confirm, one shared.
        writeFile(lib("Caches/com.example.supereditor/blob"), std::string(40'000, 'c'));
        writeFile(lib("Logs/Super Editor/run.log"), std::string(9'000, 'l'));
        writeFile(lib("Saved Application State/com.example.supereditor.savedState/window.data"), "w");
        writeFile(lib("Preferences/com.example.supereditor.plist"), "<plist/>");
        writeFile(lib("Application Support/Super Editor/data.db"), std::string(20'000, 'd'));
        makeDirs(lib("Containers/com.example.supereditor/Data"));
        makeDirs(lib("Group Containers/TEAMID.com.example.supereditor"));
        makeDirs(home() + "/.local/share/Trash");
    }

    [[nodiscard]] std::string root() const { return m_root.path(); }
    [[nodiscard]] std::string applications() const { return m_root / "Applications"; }
    [[nodiscard]] std::string home() const { return m_root / "home"; }
    [[nodiscard]] std::string lib(const std::string& relative) const { return home() + "/Library/" + relative; }
    [[nodiscard]] std::string bundle(const std::string& name) const { return applications() + "/" + name + ".app"; }
    [[nodiscard]] std::string trashFiles() const { return home() + "/.local/share/Trash/files"; }

    // Whether something with this name (as the Trash names it) lies in the Trash.
    [[nodiscard]] bool inTrash(const std::string& name) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(trashFiles() + "/" + name, ec));
    }

    // The bundle names discovery marks as shipped with the system (no fixture can lie below
    // "/System/").
    std::set<std::string> systemApps{"zeta"};
    // The bundle identifiers reported as running.
    std::shared_ptr<std::set<std::string>> running = std::make_shared<std::set<std::string>>();
    std::shared_ptr<std::vector<std::string>> quitRequests = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<int> authorizedFolders = std::make_shared<int>(1);

    // Services with everything about applications, leftovers and deletion pointed into the
    // fixture; nothing reaches the real home, the real Trash or a running process.
    [[nodiscard]] AppServices services() const {
        AppServices services = fakeServices();
        const std::string apps = applications();
        const std::string homeDir = home();
        const std::set<std::string> system = systemApps;
        services.discoverApps = [apps, homeDir, system] {
            auto found = AppInventory::discover({}, AppInventory::Roots{{}, apps, homeDir});
            for (auto& app : found) {
                app.isSystem = system.count(app.name) > 0;
            }
            return found;
        };
        services.findLeftovers = [homeDir](const InstalledApp& app) { return LeftoverFinder::find(app, homeDir); };
        services.protectionReason = [homeDir](const std::string& path) {
            return DeletionService::protectionReason(path, homeDir);
        };
        services.deleteItems = [homeDir](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                         const std::optional<std::string>& bundleID, bool allowAdmin) {
            DeletionEnvironment environment;
            environment.home = homeDir;
            environment.trashRoot = homeDir + "/.local/share/Trash";
            environment.runAsAdmin = [](const std::vector<std::string>&) -> std::optional<std::string> {
                return std::string("no administrator in tests");
            };
            environment.trashViaFinder = [](const std::string&) { return false; };
            return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
        };
        services.measureSize = [](const std::string& path) { return FileSizeCalculator::measure(path).bytes; };
        services.authorizedFolderCount = [count = authorizedFolders] { return std::int64_t(*count); };
        auto ids = running;
        auto quits = quitRequests;
        services.runningApplications.bundleIDs = [ids] { return *ids; };
        services.runningApplications.isRunning = [ids](const std::string& id) { return ids->count(id) > 0; };
        services.runningApplications.requestQuit = [quits](const std::string& id) { quits->push_back(id); };
        return services;
    }

private:
    TempDir m_root{"qnt-apps-"};
};

// Waits until the list is loaded, an application selected and its leftover search ended.
[[nodiscard]] inline bool waitForSelectedApp(const AppState& state) {
    return QTest::qWaitFor([&] { return state.appsLoaded() && state.selectedAppID() && !state.leftoversLoading(); },
                           10'000);
}

// The applications page on the fixture, in the source language, from the default settings.
class AppsPageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setOverrideCode("zh-Hans");
        UserDefaults::standard().remove("enablePermanentDelete");
        unsetenv("TARNIVALE_SNAPSHOT_CONFIRM");
    }
    void TearDown() override {
        view.reset();
        UserDefaults::standard().remove("enablePermanentDelete");
        unsetenv("TARNIVALE_SNAPSHOT_CONFIRM");
        L10n::setOverrideCode(std::nullopt);
    }

    // Shows the page and waits until the list is loaded and the first application's leftovers
    // are found.
    void showPage() {
        view = std::make_unique<AppsView>(state);
        view->resize(1122, 780);
        view->show();
        ASSERT_TRUE(waitForSelectedApp(state));
        QCoreApplication::processEvents();
    }
    // The detail page the page shows now, or null.
    [[nodiscard]] AppDetailView* detail() const { return findPart<AppDetailView>(*view, "detailView"); }
    // Selects the application with that bundle path and waits for its leftovers.
    void selectBundle(const std::string& bundlePath) {
        for (const auto& a : state.apps()) {
            if (a.url == bundlePath) {
                state.selectApp(a);
            }
        }
        ASSERT_EQ(state.selectedAppID(), bundlePath);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.leftoversLoading() && detail(); }, 10'000));
        QCoreApplication::processEvents();
    }

    AppFixture fixture;
    AppState state{fixture.services()};
    std::unique_ptr<AppsView> view;
};

} // namespace qnt::test
