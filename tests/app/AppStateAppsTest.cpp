/*
 * Tests how AppState handles applications: leftover searches for the selected app, where only the
 * newest search is applied. Also covered are the selection rules over a table of leftovers and
 * loading the app list once, which measures each bundle and asks for its icon. Further cases cover
 * forced reloads that keep the old list until the new one arrives, owner lookup by path, a failing
 * discovery, and running-application queries with quit requests. FakeFinder makes each search wait
 * at a gate of its own, so a test decides the order in which background results arrive.
 */
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qnt {
namespace {

// The default bundle ID is "com.example." followed by the name, which is how the
// running-application test matches makeApp("A") to "com.example.A".
InstalledApp makeApp(const std::string& name, const std::string& bundleID = "") {
    InstalledApp app;
    app.url = "/Applications/" + name + ".app";
    app.name = name;
    app.bundleID = bundleID.empty() ? "com.example." + name : bundleID;
    return app;
}

LeftoverItem makeItem(const std::string& url, LeftoverKind kind, SafetyLevel risk, bool admin = false,
                      bool system = false, std::int64_t size = 1'000) {
    // Unless told otherwise, an item is not administrator-only, not a system app and 1,000 bytes,
    // so a single selected item sums to 1,000.
    LeftoverItem item;
    item.url = url;
    item.kind = kind;
    item.risk = risk;
    item.requiresAdmin = admin;
    item.isSystemApp = system;
    item.size = size;
    return item;
}

// The selection table: every combination the four selection rules tell apart.
std::vector<LeftoverItem> selectionFixture() {
    return {
        makeItem("/A.app", LeftoverKind::appBundle, SafetyLevel::caution),
        makeItem("/c/safe", LeftoverKind::caches, SafetyLevel::safe),
        makeItem("/c/safe-admin", LeftoverKind::launchDaemon, SafetyLevel::safe, true),
        makeItem("/c/safe-system", LeftoverKind::caches, SafetyLevel::safe, false, true),
        makeItem("/c/caution", LeftoverKind::preferences, SafetyLevel::caution),
        makeItem("/c/dangerous", LeftoverKind::other, SafetyLevel::dangerous),
    };
}

// A leftover finder whose searches each wait at a gate of their own, named by application.
struct FakeFinder {
    // Guards the gate and result maps, which both the test and the finder's calls reach.
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<test::Gate>> gates;
    std::map<std::string, std::vector<LeftoverItem>> results;
    std::atomic<int> calls{0};

    std::shared_ptr<test::Gate> gate(const std::string& name) {
        std::lock_guard lock(mutex);
        // operator[] creates a gate on first use from either side. A test can therefore open it
        // before the search asks for it, as the selection tests do, and the search then goes
        // straight through.
        auto& g = gates[name];
        if (!g) {
            g = std::make_shared<test::Gate>();
        }
        return g;
    }
    void install(AppServices& services) {
        services.findLeftovers = [this](const InstalledApp& app) {
            ++calls;
            // The wait happens outside the lock, so the test can still open any gate while a
            // search is held.
            gate(app.name)->wait();
            std::lock_guard lock(mutex);
            // An application with no scripted result gets an empty list.
            return results[app.name];
        };
    }
};

class AppStateApps : public test::StateTest {
protected:
    AppServices m_services = test::fakeServices();
};

TEST_F(AppStateApps, OnlyTheNewestSearchOfTheStillSelectedAppIsApplied) {
    FakeFinder finder;
    finder.results["A"] = {makeItem("/a/cache", LeftoverKind::caches, SafetyLevel::safe)};
    finder.results["B"] = selectionFixture();
    finder.install(m_services);
    AppState state(m_services);

    // Selecting B while A's search is still held starts a second search, which is why the
    // generation reaches 2.
    state.selectApp(makeApp("A"));
    EXPECT_TRUE(state.leftoversLoading());
    state.selectApp(makeApp("B"));
    EXPECT_EQ(state.leftoverGeneration(), 2);
    EXPECT_EQ(state.selectedAppID(), std::optional<std::string>("/Applications/B.app"));

    finder.gate("A")->open(); // A's result arrives first and is dropped
    test::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(state.leftovers().empty());
    EXPECT_TRUE(state.leftoversLoading());

    finder.gate("B")->open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.leftoversLoading(); }));
    EXPECT_EQ(state.leftovers(), finder.results["B"]);
    // The default selection: safe, no administrator, no system application.
    EXPECT_EQ(state.selectedLeftoverIDs(), std::set<std::string>{"/c/safe"});
}

TEST_F(AppStateApps, SelectingNoneDropsTheRunningSearch) {
    FakeFinder finder;
    finder.results["A"] = selectionFixture();
    finder.install(m_services);
    AppState state(m_services);
    state.selectApp(makeApp("A"));
    // Clearing the selection while A's search is held means its result, arriving later, must leave
    // both the list and the selection empty.
    state.selectApp(std::nullopt);
    EXPECT_FALSE(state.selectedAppID().has_value());
    finder.gate("A")->open();
    test::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(state.leftovers().empty());
    EXPECT_TRUE(state.selectedLeftoverIDs().empty());
}

TEST_F(AppStateApps, SelectionRules) {
    FakeFinder finder;
    finder.results["A"] = selectionFixture();
    finder.gate("A")->open();
    finder.install(m_services);
    AppState state(m_services);
    state.selectApp(makeApp("A"));
    ASSERT_TRUE(test::waitUntil([&] { return !state.leftoversLoading(); }));

    state.selectAllLeftovers();
    // All six items of the table, the app bundle included.
    EXPECT_EQ(state.selectedLeftoverIDs().size(), 6u);
    state.selectAllSafeLeftovers();
    // The safe-only rule keeps safe items even when they need an administrator or belong to a
    // system app. It differs from the default selection in exactly those two items.
    EXPECT_EQ(state.selectedLeftoverIDs(), (std::set<std::string>{"/c/safe", "/c/safe-admin", "/c/safe-system"}));
    state.selectOnlyAppBundle();
    EXPECT_EQ(state.selectedLeftoverIDs(), std::set<std::string>{"/A.app"});
    state.selectDefaultLeftovers();
    EXPECT_EQ(state.selectedLeftoverIDs(), std::set<std::string>{"/c/safe"});

    const auto before = state.selectedLeftoverIDs();
    // Index 4 is /c/caution. The first toggle adds it next to /c/safe, and the second toggle
    // removes it again.
    state.toggleLeftover(state.leftovers()[4]);
    EXPECT_EQ(state.selectedLeftoverIDs().size(), 2u);
    state.toggleLeftover(state.leftovers()[4]);
    EXPECT_EQ(state.selectedLeftoverIDs(), before);

    // A path without a matching item selects nothing.
    auto ids = state.selectedLeftoverIDs();
    ids.insert("/not/listed");
    state.setSelectedLeftoverIDs(ids);
    // Only IDs that match a listed item count, so the items and their bytes come from /c/safe
    // alone: 1 item, 1,000 bytes.
    ASSERT_EQ(state.selectedLeftoverItems().size(), 1u);
    EXPECT_EQ(state.selectedLeftoverItems()[0].url, "/c/safe");
    EXPECT_EQ(state.selectedLeftoverBytes(), 1'000);
}

TEST_F(AppStateApps, SelectOnlyAppBundleWithoutABundleEmptiesTheSelection) {
    FakeFinder finder;
    finder.results["A"] = {makeItem("/c/safe", LeftoverKind::caches, SafetyLevel::safe)};
    finder.gate("A")->open();
    finder.install(m_services);
    AppState state(m_services);
    state.selectApp(makeApp("A"));
    ASSERT_TRUE(test::waitUntil([&] { return !state.leftoversLoading(); }));
    state.selectOnlyAppBundle();
    EXPECT_TRUE(state.selectedLeftoverIDs().empty());
}

TEST_F(AppStateApps, LoadingMeasuresEveryBundleAndKeepsTheOldListMeanwhile) {
    test::Gate gate;
    std::atomic<int> discoveries{0};
    std::vector<InstalledApp> found{makeApp("A"), makeApp("B")};
    m_services.discoverApps = [&] {
        ++discoveries;
        gate.wait();
        return found;
    };
    // The size of each bundle is the length of its path. For example, "/Applications/A.app" has 19
    // characters, so A's size must be 19.
    m_services.measureSize = [](const std::string& path) { return static_cast<std::int64_t>(path.size()); };
    std::vector<std::string> iconsAsked;
    m_services.iconForFile = [&](const std::string& path) {
        iconsAsked.push_back(path);
        return QIcon();
    };
    AppState state(m_services);

    state.loadApps(false);
    EXPECT_TRUE(state.appsLoading());
    EXPECT_FALSE(state.appsLoaded());
    state.loadApps(true); // while loading: ignored, forced or not
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); }));
    EXPECT_EQ(discoveries, 1);
    EXPECT_FALSE(state.appsLoading());
    ASSERT_EQ(state.apps().size(), 2u);
    for (const auto& app : state.apps()) {
        EXPECT_TRUE(app.sizeKnown);
        EXPECT_EQ(app.size, static_cast<std::int64_t>(app.url.size()));
    }
    // Icons are asked for once per bundle, in the order discovery returned them.
    EXPECT_EQ(iconsAsked, (std::vector<std::string>{"/Applications/A.app", "/Applications/B.app"}));

    state.loadApps(false); // loaded: ignored
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(discoveries, 1);

    // A forced reload keeps the old list until the new one arrives; the selected app vanished.
    state.setSelectedAppID(std::string("/Applications/B.app"));
    // The next discovery returns only A, so B, the selected app, is missing after the reload.
    found = {makeApp("A")};
    state.loadApps(true);
    EXPECT_FALSE(state.appsLoaded());
    // While the forced reload runs, the old two-entry list is still what apps() returns.
    EXPECT_EQ(state.apps().size(), 2u);
    ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); }));
    EXPECT_EQ(discoveries, 2);
    EXPECT_EQ(state.apps().size(), 1u);
    // The vanished selection is cleared, and its leftovers are cleared with it.
    EXPECT_FALSE(state.selectedAppID().has_value());
    EXPECT_TRUE(state.leftovers().empty());
}

// The large-file rows name the application a file belongs to from whatever list is there, also
// while a reload runs; before the first load nothing owns anything.
TEST_F(AppStateApps, OwnerOfAPathComesFromTheListAsItIs) {
    auto reload = std::make_shared<test::Gate>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The first discovery returns Tool at once, and every later one waits at the reload gate and
    // returns an empty list. The gate and the counter are shared pointers, so every copy of the
    // lambda shares them.
    m_services.discoverApps = [reload, calls] {
        if ((*calls)++ == 0) {
            return std::vector<InstalledApp>{makeApp("Tool")};
        }
        reload->wait();
        return std::vector<InstalledApp>{};
    };
    m_services.measureSize = [](const std::string&) { return std::int64_t{0}; };
    AppState state(m_services);
    const std::string inner = "/Applications/Tool.app/Contents/Frameworks/Big.framework/Big";
    // Before any list has been loaded, no path has an owner.
    EXPECT_EQ(state.appOwningPath(inner), nullptr);
    state.loadApps(false);
    ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); }));

    state.loadApps(true);
    // The forced reload is still held at the gate, so ownership below comes from the old list.
    ASSERT_FALSE(state.appsLoaded());
    const InstalledApp* owner = state.appOwningPath(inner);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->name, "Tool");
    // A path that only begins with the same letters as the bundle's name is not inside the bundle
    // and has no owner.
    EXPECT_EQ(state.appOwningPath("/Applications/Toolbox/readme.txt"), nullptr);
    reload->open();
    ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); }));
    // Once the empty list replaces the old one, the file has no owner any more.
    EXPECT_EQ(state.appOwningPath(inner), nullptr);
}

TEST_F(AppStateApps, FailedDiscoveryStillEndsTheLoad) {
    // Discovery throws. The load must still end, marked as loaded with an empty list, rather than
    // stay loading for ever.
    m_services.discoverApps = []() -> std::vector<InstalledApp> { throw std::runtime_error("boom"); };
    AppState state(m_services);
    state.loadApps(false);
    ASSERT_TRUE(test::waitUntil([&] { return !state.appsLoading(); }));
    EXPECT_TRUE(state.appsLoaded());
    EXPECT_TRUE(state.apps().empty());
}

TEST_F(AppStateApps, RunningApplicationsAndQuitRequests) {
    std::vector<std::string> quitRequests;
    // The reported set includes an empty ID. The state's set must drop it, which leaves only A.
    std::set<std::string> running{"com.example.A", ""};
    std::vector<std::string> queried;
    m_services.runningApplications.bundleIDs = [&] { return running; };
    m_services.runningApplications.isRunning = [&](const std::string& id) {
        queried.push_back(id);
        // The direct query answers yes only for C, so C can be running while it is absent from the
        // cached set.
        return id == "com.example.C";
    };
    m_services.runningApplications.requestQuit = [&](const std::string& id) { quitRequests.push_back(id); };
    // A short recheck delay, so the re-read of the running set after a quit request happens within
    // the wait below.
    m_services.quitRecheckDelay = std::chrono::milliseconds(50);
    AppState state(m_services);
    int announcements = 0;
    QObject::connect(&state, &AppState::runningBundleIDsChanged, [&] { ++announcements; });

    state.refreshRunningApps();
    EXPECT_EQ(state.runningBundleIDs(), std::set<std::string>{"com.example.A"});
    state.refreshRunningApps(); // unchanged, announced all the same
    EXPECT_EQ(announcements, 2);

    EXPECT_TRUE(state.isAppRunning(makeApp("A")));
    EXPECT_FALSE(state.isAppRunning(makeApp("B")));
    EXPECT_TRUE(state.isAppRunning(makeApp("C"))); // asked afresh, the set is not updated
    EXPECT_EQ(state.runningBundleIDs().count("com.example.C"), 0u);

    InstalledApp nameless = makeApp("X");
    nameless.bundleID.clear();
    // An app without a bundle ID counts as not running. The service is never queried with the
    // empty ID, as the count below confirms.
    EXPECT_FALSE(state.isAppRunning(nameless));
    // Quitting such an app sends no request and shows no notice.
    state.quitApp(nameless);
    EXPECT_TRUE(quitRequests.empty());
    EXPECT_FALSE(state.toast().has_value());
    EXPECT_EQ(std::count(queried.begin(), queried.end(), ""), 0);

    // The running set changes before the quit, so the delayed re-read has something new to pick
    // up.
    running = {"com.example.B"};
    state.quitApp(makeApp("A"));
    EXPECT_EQ(quitRequests, std::vector<std::string>{"com.example.A"});
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "正在请求退出 A（如未退出请手动退出）");
    // After the recheck delay the state reads the set again, and it now holds only B.
    ASSERT_TRUE(test::waitUntil([&] { return state.runningBundleIDs() == std::set<std::string>{"com.example.B"}; }));
}

TEST(RunningApplicationsSystem, ReportsNoneAndSignalsNothing) {
    // The system-backed implementation reports no running apps, for any ID including the empty
    // one, and a quit request through it has no effect the test can see.
    const auto running = RunningApplications::system();
    EXPECT_TRUE(running.bundleIDs().empty());
    EXPECT_FALSE(running.isRunning("com.example.A"));
    EXPECT_FALSE(running.isRunning(""));
    running.requestQuit("com.example.A"); // nothing to signal
}

} // namespace
} // namespace qnt
