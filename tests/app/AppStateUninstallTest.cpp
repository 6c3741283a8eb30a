/*
 * Tests how AppState uninstalls an application's leftovers through a fake deletion service. SetUp
 * points the fixture's services at its fields: the app list is m_app plus another app, the
 * leftovers are m_items, the running check reads m_running, and deleteItems records each call's
 * URLs, bundle ID and mode and fails any URL in m_failing. Each test fills m_items before prepare,
 * because the leftovers search reads them when the app is selected. It then builds an AppState,
 * deletes, waits in finish and checks the recorded calls and the state.
 */
#include "AppTestSupport.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// Uninstalling: the selected leftovers of one application go to the deletion service.
class AppStateUninstall : public test::StateTest {
protected:
    void SetUp() override {
        m_app.url = "/Applications/Writer.app";
        m_app.name = "Writer";
        m_app.bundleID = "com.example.writer";
        // The lambdas capture this and read the fields when called, so values set later in a test
        // still reach the state.
        m_services.discoverApps = [this] { return std::vector<InstalledApp>{m_app, other()}; };
        m_services.findLeftovers = [this](const InstalledApp&) { return m_items; };
        // Only the fixture's bundle ID counts as running, and only while m_running is set; Other
        // has no bundle ID.
        m_services.runningApplications.isRunning = [this](const std::string& id) {
            return m_running && id == m_app.bundleID;
        };
        m_services.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                        const std::optional<std::string>& bundleID, bool) {
            // The lock is held while the call is recorded, so concurrent calls never interleave
            // their entries.
            std::lock_guard lock(m_mutex);
            std::vector<std::string> urls;
            for (const auto& request : requests) {
                urls.push_back(request.url);
            }
            // One entry per service call, so a test can see how the items were split into calls
            // and which call carried the bundle ID.
            m_calls.push_back({urls, bundleID});
            m_modes.push_back(mode);
            std::vector<DeletionOutcome> outcomes;
            for (const auto& url : urls) {
                // An item succeeds unless its URL is in m_failing; a failing item gets the one
                // reason text that the summary alert test expects on every failure line.
                const bool fails = m_failing.count(url) > 0;
                outcomes.push_back(
                    {url, !fails, std::nullopt, fails ? std::optional<std::string>("权限不足") : std::nullopt});
            }
            return outcomes;
        };
    }
    static InstalledApp other() {
        InstalledApp app;
        app.url = "/Applications/Other.app";
        app.name = "Other";
        return app;
    }
    // The default of 1'000'000 bytes is the size the permanent-deletion toast expects.
    void addItem(const std::string& url, LeftoverKind kind, std::int64_t size = 1'000'000) {
        LeftoverItem item;
        item.url = url;
        item.kind = kind;
        item.risk = SafetyLevel::safe;
        item.size = size;
        m_items.push_back(item);
    }
    // Loads the list, selects the application and ticks every leftover.
    void prepare(AppState& state) {
        state.loadApps(false);
        ASSERT_TRUE(test::waitUntil([&] { return state.appsLoaded(); }));
        state.selectApp(m_app);
        ASSERT_TRUE(test::waitUntil([&] { return !state.leftoversLoading(); }));
        state.selectAllLeftovers();
    }
    // False if deleting has not ended within waitUntil's wait.
    bool finish(AppState& state) {
        return test::waitUntil([&] { return !state.isDeleting(); });
    }

    InstalledApp m_app;
    std::vector<LeftoverItem> m_items;
    std::set<std::string> m_failing;
    bool m_running = false;
    std::mutex m_mutex;
    std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>> m_calls;
    std::vector<DeletionMode> m_modes;
    AppServices m_services = test::fakeServices();
};

TEST_F(AppStateUninstall, FullSuccessRemovesTheAppAndShowsTheFreedSize) {
    // 2'000'000 + 500'000 = 2'500'000 bytes, the total the toast reports.
    addItem("/Applications/Writer.app", LeftoverKind::appBundle, 2'000'000);
    addItem("/home/u/Library/Caches/com.example.writer", LeftoverKind::caches, 500'000);
    AppState state(m_services);
    prepare(state);
    state.deleteSelectedLeftovers(m_app, false);
    ASSERT_TRUE(finish(state));
    // The service hears which application to quit before the first item, and only then.
    ASSERT_EQ(m_calls.size(), 2u);
    EXPECT_EQ(m_calls[0].second, std::optional<std::string>("com.example.writer"));
    EXPECT_FALSE(m_calls[1].second.has_value());
    EXPECT_EQ(m_modes[0], DeletionMode::trash);
    // The bundle was removed, so Writer leaves the app list and only Other is left.
    ASSERT_EQ(state.apps().size(), 1u);
    EXPECT_EQ(state.apps()[0].name, "Other");
    EXPECT_FALSE(state.selectedAppID().has_value());
    EXPECT_TRUE(state.leftovers().empty());
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已移到废纸篓：约 " + formattedBytesShort(2'500'000) + "。清空废纸篓后释放空间。");
}

TEST_F(AppStateUninstall, RunningAppIsRefusedUnlessItMayBeAskedToQuit) {
    addItem("/Applications/Writer.app", LeftoverKind::appBundle);
    m_running = true;
    UserDefaults::standard().set("autoQuitApps", false);
    AppState state(m_services);
    prepare(state);
    state.deleteSelectedLeftovers(m_app, false);
    // The refusal happens at once: no deletion starts and the service is never called.
    EXPECT_FALSE(state.isDeleting());
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(state.alertMessage(), std::optional<std::string>("「Writer」正在运行。请先退出应用再卸载。"));
    EXPECT_EQ(state.leftovers().size(), 1u);

    UserDefaults::standard().set("autoQuitApps", true);
    // Passing true deletes for good, so the toast uses the permanent wording with the single
    // item's 1'000'000 bytes.
    state.deleteSelectedLeftovers(m_app, true);
    ASSERT_TRUE(finish(state));
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].second, std::optional<std::string>("com.example.writer"));
    EXPECT_EQ(state.toast()->text, "已永久删除：约 " + formattedBytesShort(1'000'000));
}

TEST_F(AppStateUninstall, RelatedFilesOfARunningAppNeverQuitIt) {
    addItem("/home/u/Library/Caches/com.example.writer", LeftoverKind::caches);
    m_running = true;
    UserDefaults::standard().set("autoQuitApps", false);
    AppState state(m_services);
    prepare(state);
    state.deleteSelectedLeftovers(m_app, false);
    ASSERT_TRUE(finish(state));
    ASSERT_EQ(m_calls.size(), 1u);
    // With no bundle among the items, no bundle ID is passed, so a running app is neither refused
    // nor asked to quit.
    EXPECT_FALSE(m_calls[0].second.has_value());
    EXPECT_FALSE(state.alertMessage().has_value());
    EXPECT_EQ(state.selectedAppID(), std::optional<std::string>(m_app.url)); // the app stays
}

TEST_F(AppStateUninstall, SummaryAlertCountsAndListsAtMostFourFailures) {
    const struct {
        int failures;
        std::string remainder;
    } cases[] = {{2, ""}, {4, ""}, {7, "\n…另有 3 项失败"}};
    // With 7 failures only w0 to w3 are listed, and the remainder counts 7 - 4 = 3 more.
    for (const auto& c : cases) {
        m_items.clear();
        m_failing.clear();
        // The bundle and the caches item both succeed, which is the count of 2 in the alert.
        addItem("/Applications/Writer.app/", LeftoverKind::appBundle); // as listed, with a slash
        std::string lines;
        for (int i = 0; i < c.failures; ++i) {
            const std::string path = "/home/u/Library/Logs/w" + std::to_string(i);
            addItem(path, LeftoverKind::logs);
            m_failing.insert(path);
            if (i < 4) {
                // One line per listed failure: the item's last path component, then the service's
                // reason.
                lines += (i ? "\n" : "") + std::string("• w") + std::to_string(i) + "：权限不足";
            }
        }
        addItem("/home/u/Library/Caches/w", LeftoverKind::caches);
        AppState state(m_services);
        prepare(state);
        state.deleteSelectedLeftovers(m_app, false);
        ASSERT_TRUE(finish(state));
        EXPECT_EQ(state.alertMessage(), std::optional<std::string>("成功 2 项，失败 " + std::to_string(c.failures) +
                                                                   " 项。\n\n" + lines + c.remainder));
        // The bundle went: the application leaves the list and nothing stays selected.
        EXPECT_EQ(state.apps().size(), 1u);
        EXPECT_FALSE(state.selectedAppID().has_value());
        EXPECT_TRUE(state.leftovers().empty());
        // When any item fails, the summary alert is shown instead of a toast.
        EXPECT_FALSE(state.toast().has_value());
    }
}

TEST_F(AppStateUninstall, PartialCleanupKeepsWhatFailed) {
    addItem("/home/u/Library/Caches/a", LeftoverKind::caches);
    addItem("/home/u/Library/Caches/b", LeftoverKind::caches);
    m_failing = {"/home/u/Library/Caches/b"};
    AppState state(m_services);
    prepare(state);
    state.deleteSelectedLeftovers(m_app, false);
    ASSERT_TRUE(finish(state));
    ASSERT_EQ(state.leftovers().size(), 1u);
    EXPECT_EQ(state.leftovers()[0].url, "/home/u/Library/Caches/b");
    // The failed item stays listed and ticked, and the app stays selected because its bundle was
    // not removed.
    EXPECT_EQ(state.selectedLeftoverIDs(), std::set<std::string>{"/home/u/Library/Caches/b"});
    EXPECT_EQ(state.selectedAppID(), std::optional<std::string>(m_app.url));
}

TEST_F(AppStateUninstall, TrashingTheAppPackageFromTheTreeRemovesTheApp) {
    addItem("/Applications/Writer.app", LeftoverKind::appBundle);
    AppState state(m_services);
    prepare(state);
    // A hand-built tree whose package child has the same path as m_app.url, so trashing it from
    // the tree matches the listed app.
    auto root = FileNode::makeDirectory("/Applications");
    auto bundle = FileNode::makeDirectory("Writer.app");
    bundle->isPackage = true;
    root->append(bundle);
    root->finalizeTree();
    state.setRootNode(root);
    state.setCurrentNode(root);
    state.trashNode(bundle, false);
    ASSERT_TRUE(finish(state));
    ASSERT_EQ(state.apps().size(), 1u);
    EXPECT_EQ(state.apps()[0].name, "Other");
    EXPECT_FALSE(state.selectedAppID().has_value());
    EXPECT_TRUE(state.leftovers().empty());
    // After success the trashed node is also removed from the tree.
    EXPECT_TRUE(root->children.empty());
}

} // namespace
} // namespace qnt
