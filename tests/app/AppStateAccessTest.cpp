/*
 * Tests how AppState handles folder access and related lookups, with each state built from fake
 * services whose members a test replaces. One test covers which folders the one-click
 * authorisation offers, given what is already stored, what the chooser confirms and the preview
 * override. Another covers that the access probes and a user setting are read afresh on each call.
 * A third covers that the owning application of a node is looked up only once the app list has
 * loaded.
 */
#include "AppTestSupport.h"
#include "app/AppState.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

class AppStateAccess : public test::StateTest {
protected:
    AppServices m_services = test::fakeServices();
};

// An authorised-folder store in memory that covers a path below any stored folder, and a chooser
// that confirms the proposed folder only when the test says so.
struct FakeAuthorization {
    // The folders already authorised. A path counts as authorised when it is this folder or lies
    // below it.
    std::set<std::string> stored;
    // The start directories the chooser accepts. Any other offer is cancelled.
    std::set<std::string> confirm;
    // Every start directory the chooser was shown, in order, so a case can compare the whole
    // sequence.
    std::vector<std::string> offered;

    void install(AppServices& services) {
        services.isPathAuthorized = [this](const std::string& path) {
            for (const auto& folder : stored) {
                if (PathUtils::isSameOrBelow(path, folder)) {
                    return true;
                }
            }
            return false;
        };
        services.pickFolder = [this](const FolderPickerRequest& request) -> std::optional<std::string> {
            offered.push_back(request.startDirectory);
            if (confirm.count(request.startDirectory) == 0) {
                return std::nullopt;
            }
            return request.startDirectory;
        };
        // insert().second is true only for a folder not yet stored, so storing a duplicate reports
        // false.
        services.addAuthorizedFolder = [this](const std::string& path) { return stored.insert(path).second; };
    }
};

TEST_F(AppStateAccess, OneClickAuthorizationOffersWhatIsNotYetCovered) {
    const std::string home = AppState::realHomeDirectory();
    const std::string apps = "/Applications";
    const std::vector<std::string> subfolders = {home + "/Library", home + "/Downloads", home + "/Desktop",
                                                 home + "/Movies", home + "/Pictures"};
    // Appends the five subfolders after the given folders. When nothing covers the home folder,
    // they are offered in this order after home and /Applications.
    auto all = [&](std::vector<std::string> first) {
        first.insert(first.end(), subfolders.begin(), subfolders.end());
        return first;
    };
    const struct {
        const char* name;
        std::set<std::string> stored;
        std::set<std::string> confirm;
        bool previewOverride;
        std::vector<std::string> offered;
    } cases[] = {
        {"home confirmed first covers its subfolders", {}, {home, apps}, false, {home, apps}},
        {"every chooser cancelled", {}, {}, false, all({home, apps})},
        {"home and applications already stored", {home, apps}, {}, false, {}},
        {"a stored subfolder is not offered again",
         {home + "/Downloads"},
         {},
         false,
         {home, apps, home + "/Library", home + "/Desktop", home + "/Movies", home + "/Pictures"}},
        {"the renderer's override covers the subfolders", {}, {}, true, {home, apps}},
        {"a stored home folder covers its subfolders only", {home}, {}, false, {apps}},
    };
    for (const auto& c : cases) {
        FakeAuthorization store;
        store.stored = c.stored;
        store.confirm = c.confirm;
        // Each case copies the services so that its own store and discovery counter are installed,
        // leaving the fixture's services untouched.
        AppServices services = m_services;
        store.install(services);
        int discoveries = 0;
        // Counts discoveries: however the walk of offers goes, the app list is loaded exactly once
        // afterwards.
        services.discoverApps = [&discoveries] {
            ++discoveries;
            return std::vector<InstalledApp>{};
        };
        AppState state(std::move(services));
        // With the override set and nothing stored, the subfolders are still not offered; only
        // home and /Applications are.
        state.previewAuthorizationOverride = c.previewOverride;

        state.authorizeRecommendedDirectories();
        EXPECT_EQ(store.offered, c.offered) << c.name;
        // The list is loaded in every case, once the walk is over.
        EXPECT_TRUE(state.appsLoading() || state.appsLoaded()) << c.name;
        // Loading runs in the background, so the case waits for it before counting discoveries.
        ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); })) << c.name;
        EXPECT_EQ(discoveries, 1) << c.name;
    }
}

TEST_F(AppStateAccess, ProbesAndSettingsAreReadOnEveryCall) {
    bool granted = false;
    std::string authorized = "/data";
    // The lambdas capture by reference, so changing granted or authorized later changes their
    // answers. This shows the state asks the service each time instead of keeping a first answer.
    m_services.hasFullDiskAccess = [&] { return granted; };
    m_services.isPathAuthorized = [&](const std::string& path) { return path == authorized; };
    AppState state(m_services);

    EXPECT_FALSE(state.hasFullDiskAccess());
    granted = true;
    EXPECT_TRUE(state.hasFullDiskAccess());
    EXPECT_TRUE(state.isPathAuthorized("/data"));
    authorized = "/other";
    EXPECT_FALSE(state.isPathAuthorized("/data"));

    EXPECT_FALSE(state.permanentDeleteEnabled()); // the registered default
    // Switching the stored setting changes the answer of the same state, with no reload.
    UserDefaults::standard().set("enablePermanentDelete", true);
    EXPECT_TRUE(state.permanentDeleteEnabled());
    UserDefaults::standard().set("enablePermanentDelete", false);
    EXPECT_FALSE(state.permanentDeleteEnabled());
}

TEST_F(AppStateAccess, OwnerIsLookedUpOnlyOnceAppsAreLoadedAndNeverTheBundleItself) {
    auto applications = FileNode::makeDirectory("/Applications");
    auto bundle = FileNode::makeDirectory("Tool.app");
    applications->append(bundle);
    // A one-byte file inside the bundle. This is the node whose owner is looked up.
    auto inner = FileNode::makeFile("data.bin", 1, 1, std::nullopt);
    bundle->append(inner);
    m_services.discoverApps = [] {
        std::vector<InstalledApp> list(1);
        list[0].url = "/Applications/Tool.app";
        list[0].name = "Tool";
        return list;
    };
    AppState state(m_services);

    EXPECT_EQ(state.owningApp(*inner), nullptr) << "the list is not loaded yet";
    state.loadApps(false);
    ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); }));
    const InstalledApp* owner = state.owningApp(*inner);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->name, "Tool");
    // The bundle folder is not owned by the app it holds, and neither is the folder above it. Only
    // items inside a bundle have an owner.
    EXPECT_EQ(state.owningApp(*bundle), nullptr);
    EXPECT_EQ(state.owningApp(*applications), nullptr);
}

} // namespace
} // namespace qnt
