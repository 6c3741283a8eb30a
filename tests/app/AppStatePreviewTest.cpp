/*
 * Tests AppState::fillForPreview, which fills the state for a given section in one call, and the
 * static largestUserApp helper. The FillForPreviewTest fixture builds fake services from its
 * fields. Discovery returns the installed apps with sizes zeroed, the measurer gives each app's
 * size back by path, and every engine writes to a shared Calls record. Tests can therefore check
 * which engines ran and in what order. Tests set the fields before calling services(), because
 * each lambda captures a copy of them at that point.
 */
#include "AppTestSupport.h"
#include "app/AppState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

InstalledApp app(const std::string& name, std::int64_t size, bool system = false, const std::string& bundleID = "") {
    InstalledApp a;
    a.url = "/Applications/" + name + ".app";
    a.name = name;
    a.bundleID = bundleID;
    a.isSystem = system;
    a.size = size; // what the fake measurer reports, keyed by path
    return a;
}

LeftoverItem leftover(const std::string& url, SafetyLevel risk, bool admin = false, bool system = false) {
    LeftoverItem item;
    item.url = url;
    item.risk = risk;
    item.requiresAdmin = admin;
    item.isSystemApp = system;
    return item;
}

// What the fake engines were asked, in order.
struct Calls {
    // log holds discovery, measuring, icon and system-data calls in order; the other vectors keep
    // each scan root, scan minimum size and leftover search target.
    std::vector<std::string> log;
    std::vector<std::string> scannedRoots;
    std::vector<std::int64_t> minSizes;
    std::vector<std::string> leftoverSearches;
};

class FillForPreviewTest : public test::StateTest {
protected:
    // Services that report `installed` (measured to the sizes they carry), the running
    // identifiers, `tree` for any scan and two System Data locations.
    AppServices services() {
        AppServices s = test::fakeServices();
        // The Calls record is shared through the shared_ptr, so lambdas stored in the state still
        // write where the test reads.
        auto calls = m_calls;
        auto listed = installed;
        s.discoverApps = [calls, listed] {
            calls->log.push_back("discover");
            // Sizes are zeroed on discovery, so a non-zero size in the state can only have come
            // from measureSize.
            auto unmeasured = listed;
            for (auto& a : unmeasured) {
                a.size = 0;
            }
            return unmeasured;
        };
        s.measureSize = [calls, listed](const std::string& path) {
            calls->log.push_back("measure " + path);
            for (const auto& a : listed) {
                if (a.url == path) {
                    return a.size;
                }
            }
            // A path that is not one of the installed apps measures 0.
            return std::int64_t{0};
        };
        s.iconForFile = [calls](const std::string& path) {
            calls->log.push_back("icon " + path);
            return QIcon();
        };
        // The empty identifier is included so the test can check that the state drops it from
        // runningBundleIDs.
        s.runningApplications.bundleIDs = [] { return std::set<std::string>{"com.example.run", ""}; };
        auto scanned = tree;
        // The scan records its root and minimum size and returns the fixture's tree for any root,
        // or null when no tree is set.
        s.scanTree = [calls, scanned](const std::string& root, std::int64_t minSize, const ScanCancellation&,
                                      const DiskScanner::ProgressCallback&) {
            calls->scannedRoots.push_back(root);
            calls->minSizes.push_back(minSize);
            return scanned;
        };
        s.systemDataContributors = [] {
            SystemDataContributor first;
            first.id = "caches";
            SystemDataContributor second;
            second.id = "logs";
            return std::vector<SystemDataContributor>{first, second};
        };
        s.measureSystemData = [calls](std::vector<SystemDataContributor> items, const ScanCancellation& token,
                                      const SystemDataScanner::ProgressCallback&,
                                      const SystemDataScanner::ItemCallback&) {
            calls->log.push_back(token.isCancelled() ? "measure system data (cancelled)" : "measure system data");
            // Contributors get sizes 100, 101 and so on in order, so a test can tell which size
            // landed where; the log notes whether the token was cancelled.
            std::int64_t size = 100;
            for (auto& item : items) {
                item.size = size++;
            }
            return items;
        };
        s.localSnapshots = [] { return std::vector<LocalSnapshot>{{"com.apple.TimeMachine.1", "1"}}; };
        auto found = leftoversFound;
        s.findLeftovers = [calls, found](const InstalledApp& a) {
            calls->leftoverSearches.push_back(a.url);
            return found;
        };
        // storedFolders is captured when services() runs, so changing it later only affects the
        // next call.
        s.authorizedFolderCount = [count = storedFolders] { return count; };
        return s;
    }

    // Alpha is the largest at 900 but a system app, so the user-app pick falls to Gamma at 500.
    std::vector<InstalledApp> installed{app("Beta", 300), app("Alpha", 900, true), app("Gamma", 500, false, "com.x")};
    FileNode::Ptr tree;
    std::vector<LeftoverItem> leftoversFound;
    std::int64_t storedFolders = 0;
    std::shared_ptr<Calls> m_calls = std::make_shared<Calls>();
};

TEST_F(FillForPreviewTest, ApplicationsMeasuredThenIconsAndAlwaysLoaded) {
    AppState state(services());
    // false asks for no scan: only apps, icons and running identifiers should be filled.
    state.fillForPreview(AppSection::overview, false);
    EXPECT_EQ(state.section(), AppSection::overview);
    EXPECT_TRUE(state.previewAuthorizationOverride);
    EXPECT_TRUE(state.appsLoaded());
    EXPECT_FALSE(state.appsLoading());
    ASSERT_EQ(state.apps().size(), 3u);
    for (std::size_t i = 0; i < installed.size(); ++i) {
        EXPECT_EQ(state.apps()[i].url, installed[i].url) << "discovery order is kept";
        EXPECT_EQ(state.apps()[i].size, installed[i].size);
        EXPECT_TRUE(state.apps()[i].sizeKnown);
    }
    // Every app is measured before any icon is loaded, and both passes follow discovery order.
    const std::vector<std::string> expected{
        "discover",
        "measure /Applications/Beta.app",
        "measure /Applications/Alpha.app",
        "measure /Applications/Gamma.app",
        "icon /Applications/Beta.app",
        "icon /Applications/Alpha.app",
        "icon /Applications/Gamma.app",
    };
    EXPECT_EQ(m_calls->log, expected);
    EXPECT_EQ(state.runningBundleIDs(), std::set<std::string>{"com.example.run"});
    // Neither a scan nor section data was asked for.
    EXPECT_TRUE(m_calls->scannedRoots.empty());
    EXPECT_EQ(state.rootNode(), nullptr);
    EXPECT_TRUE(state.systemDataContributors().empty());
    EXPECT_TRUE(m_calls->leftoverSearches.empty());
    EXPECT_FALSE(state.selectedAppID());
}

TEST_F(FillForPreviewTest, AtLeastTwoAuthorizedFolders) {
    for (const auto& [stored, shown] :
         std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 2}, {1, 2}, {2, 2}, {5, 5}}) {
        storedFolders = stored;
        AppState state(services());
        state.fillForPreview(AppSection::about, false);
        EXPECT_EQ(state.authorizedDirectoryCount(), shown) << stored;
    }
}

TEST_F(FillForPreviewTest, ScanPublishesTheApplicationsTreeQuietly) {
    tree = FileNode::makeDirectory("/Applications");
    auto small = FileNode::makeDirectory("Small.app");
    small->append(FileNode::makeFile("bin", 10, 10, std::nullopt));
    auto large = FileNode::makeDirectory("Large.app");
    large->append(FileNode::makeFile("bin", 90, 90, std::nullopt));
    tree->append(small);
    tree->append(large);
    AppState state(services());
    const auto generation = state.scanGeneration();
    // The scan must use /Applications with the default 1,000,000-byte minimum, publish without
    // bumping scanGeneration or showing a toast, and report a 0.42-second duration.
    state.fillForPreview(AppSection::analysis, true);

    EXPECT_EQ(m_calls->scannedRoots, std::vector<std::string>{"/Applications"});
    EXPECT_EQ(m_calls->minSizes, std::vector<std::int64_t>{1'000'000});
    EXPECT_EQ(state.rootNode(), tree);
    EXPECT_EQ(state.currentNode(), tree);
    EXPECT_EQ(state.selectedNode(), large) << "the finalised tree is sorted by size";
    // Finalising sums the children's sizes: 10 + 90 gives 100.
    EXPECT_EQ(tree->size, 100);
    EXPECT_EQ(state.scanRootURL(), "/Applications");
    EXPECT_DOUBLE_EQ(state.lastScanDuration(), 0.42);
    EXPECT_FALSE(state.isScanning());
    EXPECT_EQ(state.scanGeneration(), generation);
    EXPECT_FALSE(state.toast());
}

TEST_F(FillForPreviewTest, ScanWithoutATreeOrWithoutChildren) {
    {
        // tree is still null here, so the fake scan returns no tree; the state keeps no root, URL
        // or duration and reports no error.
        AppState state(services()); // the scan returns nothing
        state.fillForPreview(AppSection::analysis, true);
        EXPECT_EQ(m_calls->scannedRoots.size(), 1u);
        EXPECT_EQ(state.rootNode(), nullptr);
        EXPECT_FALSE(state.scanRootURL());
        EXPECT_DOUBLE_EQ(state.lastScanDuration(), 0);
        EXPECT_FALSE(state.scanError()) << "no tree is not a failure the page reports";
    }
    tree = FileNode::makeDirectory("/Applications");
    AppState state(services());
    state.fillForPreview(AppSection::analysis, true);
    EXPECT_EQ(state.rootNode(), tree);
    // A root without children leaves nothing to select.
    EXPECT_EQ(state.selectedNode(), nullptr);
}

TEST_F(FillForPreviewTest, SystemDataMeasuredAlongsideTheTree) {
    tree = FileNode::makeDirectory("/Applications");
    AppState state(services());
    state.fillForPreview(AppSection::systemData, true);
    EXPECT_EQ(state.rootNode(), tree);
    ASSERT_EQ(state.systemDataContributors().size(), 2u);
    EXPECT_EQ(state.systemDataContributors()[0].size, 100);
    EXPECT_EQ(state.systemDataContributors()[1].size, 101);
    EXPECT_EQ(state.systemDataSnapshots().size(), 1u);
    EXPECT_FALSE(state.systemDataScanning());
    // System data is measured last, after the apps, and with a token that was not cancelled.
    EXPECT_EQ(m_calls->log.back(), "measure system data");
    // The page's own request finds results and does nothing.
    state.scanSystemData(false);
    // Because results already exist, scanSystemData(false) starts no new measurement.
    EXPECT_FALSE(state.systemDataScanning());
}

TEST_F(FillForPreviewTest, AppsSelectTheLargestUserApplicationWithDefaultTicks) {
    // Only /l/safe is ticked by default: needing admin, belonging to a system app or carrying a
    // caution risk each keep an item unticked.
    leftoversFound = {
        leftover("/l/safe", SafetyLevel::safe),
        leftover("/l/admin", SafetyLevel::safe, true),
        leftover("/l/system", SafetyLevel::safe, false, true),
        leftover("/l/caution", SafetyLevel::caution),
    };
    AppState state(services());
    state.fillForPreview(AppSection::apps, false);
    // Alpha is larger but a system application.
    EXPECT_EQ(state.selectedAppID(), "/Applications/Gamma.app");
    EXPECT_EQ(m_calls->leftoverSearches, std::vector<std::string>{"/Applications/Gamma.app"});
    EXPECT_EQ(state.leftovers().size(), 4u);
    EXPECT_EQ(state.selectedLeftoverIDs(), std::set<std::string>{"/l/safe"});
    EXPECT_FALSE(state.leftoversLoading());
    // The leftover search runs once, for Gamma, and leaves leftoverGeneration at 0.
    EXPECT_EQ(state.leftoverGeneration(), 0);
}

TEST_F(FillForPreviewTest, AppsWithOnlySystemApplicationsSelectNothing) {
    installed = {app("Alpha", 900, true), app("Beta", 10, true)};
    AppState state(services());
    state.fillForPreview(AppSection::apps, false);
    EXPECT_FALSE(state.selectedAppID());
    EXPECT_TRUE(m_calls->leftoverSearches.empty());
    EXPECT_TRUE(state.leftovers().empty());
}

// An app replaces the current pick only when strictly larger, so First beats Second at 7 each,
// system apps are skipped at any size, and two zero sizes still give the first.
TEST(LargestUserAppTest, StrictlyLargerReplacesSoTheFirstOfEqualsWins) {
    EXPECT_EQ(AppState::largestUserApp({}), nullptr);
    const std::vector<InstalledApp> onlySystem{app("S", 5, true)};
    EXPECT_EQ(AppState::largestUserApp(onlySystem), nullptr);
    const std::vector<InstalledApp> apps{app("Small", 1), app("First", 7), app("Sys", 99, true), app("Second", 7)};
    ASSERT_NE(AppState::largestUserApp(apps), nullptr);
    EXPECT_EQ(AppState::largestUserApp(apps)->name, "First");
    const std::vector<InstalledApp> zeros{app("Z1", 0), app("Z2", 0)};
    EXPECT_EQ(AppState::largestUserApp(zeros)->name, "Z1");
}

} // namespace
} // namespace qnt
