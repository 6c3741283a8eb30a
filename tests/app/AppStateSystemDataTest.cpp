/*
 * Tests how AppState measures the System Data locations in the background. A scan first publishes
 * the list of locations with no sizes, then fills in each size as the measurement reports it.
 * FakeMeasure replaces the contributor, snapshot and measurement services. Each location's
 * measurement blocks on its own gate, so a test decides exactly how far the background run has got
 * before it checks the state. The tests cover repeated and forced scans, cancellation part-way
 * through, and the rescan that follows a deletion's completion callback.
 */
#include "AppTestSupport.h"
#include "app/AppState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

// Builds count locations named loc0, loc1 and so on, with paths under /x/ and no size, so the
// published list starts out unmeasured.
std::vector<SystemDataContributor> locations(int count) {
    std::vector<SystemDataContributor> list;
    for (int i = 0; i < count; ++i) {
        SystemDataContributor c;
        c.id = "loc" + std::to_string(i);
        c.path = "/x/" + c.id;
        list.push_back(c);
    }
    return list;
}

// A measurement that reports, fills in each location after the test opens its gate, and stops
// early when cancelled, as the real one does.
struct FakeMeasure {
    // One gate per location, indexed by item position; install builds exactly count locations, so
    // every measured item has a gate.
    std::vector<std::shared_ptr<test::Gate>> gates;
    // Counts started measurements, so a test can show that an ignored scan request started none.
    std::atomic<int> runs{0};
    explicit FakeMeasure(int count) {
        for (int i = 0; i < count; ++i) {
            gates.push_back(std::make_shared<test::Gate>());
        }
    }
    void install(AppServices& services) {
        const int count = static_cast<int>(gates.size());
        services.systemDataContributors = [count] { return locations(count); };
        services.localSnapshots = [] {
            return std::vector<LocalSnapshot>{LocalSnapshot{"com.apple.TimeMachine.1", "1"}};
        };
        // Captures this, so the FakeMeasure must outlive any background run of the AppState.
        services.measureSystemData = [this](std::vector<SystemDataContributor> items, const ScanCancellation& token,
                                            const SystemDataScanner::ProgressCallback& progress,
                                            const SystemDataScanner::ItemCallback& onItem) {
            ++runs;
            const auto n = static_cast<std::int64_t>(items.size());
            progress({0, n, "", 0});
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (token.isCancelled()) {
                    break;
                }
                // The token is read only before this wait, so a location whose gate opens after
                // cancellation is still finished, and only the next one is skipped.
                gates[i]->wait();
                // Sizes are 1,000 times (i+1): loc0 gets 1,000 and loc2 gets 3,000, the figure the
                // first test checks.
                items[i].size = 1'000 * static_cast<std::int64_t>(i + 1);
                onItem(i, items[i]);
                // The first field counts finished locations: after loc0 it is 1, which
                // systemDataProgress().completed reports.
                progress({static_cast<std::int64_t>(i) + 1, n, items[i].id, 0});
            }
            return items;
        };
    }
};

class AppStateSystemData : public test::StateTest {
protected:
    AppServices m_services = test::fakeServices();
};

TEST_F(AppStateSystemData, LocationsAppearUnmeasuredAndFillInOneByOne) {
    FakeMeasure measure(3);
    measure.install(m_services);
    AppState state(m_services);
    state.scanSystemData(false);
    EXPECT_TRUE(state.systemDataScanning());
    ASSERT_EQ(state.systemDataContributors().size(), 3u);
    EXPECT_FALSE(state.systemDataContributors()[0].size.has_value());
    EXPECT_EQ(state.systemDataSnapshots().size(), 1u);

    state.scanSystemData(true); // while measuring: ignored, forced or not
    measure.gates[0]->open();
    ASSERT_TRUE(test::waitUntil([&] { return state.systemDataContributors()[0].size.has_value(); }));
    EXPECT_FALSE(state.systemDataContributors()[1].size.has_value());
    EXPECT_EQ(state.systemDataProgress().completed, 1);

    measure.gates[1]->open();
    measure.gates[2]->open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.systemDataScanning(); }));
    // Still 1, so the forced request made while measuring started no second run.
    EXPECT_EQ(measure.runs, 1);
    EXPECT_EQ(state.systemDataContributors()[2].size, std::optional<std::int64_t>(3'000));

    state.scanSystemData(false); // results exist: nothing
    EXPECT_FALSE(state.systemDataScanning());
    state.scanSystemData(true); // forced: measured again from an unmeasured list
    EXPECT_TRUE(state.systemDataScanning());
    EXPECT_FALSE(state.systemDataContributors()[0].size.has_value());
    ASSERT_TRUE(test::waitUntil([&] { return !state.systemDataScanning(); }));
    EXPECT_EQ(measure.runs, 2);
}

TEST_F(AppStateSystemData, CancelledMeasurementPublishesWhatItHas) {
    FakeMeasure measure(3);
    measure.install(m_services);
    AppState state(m_services);
    state.scanSystemData(false);
    measure.gates[0]->open();
    ASSERT_TRUE(test::waitUntil([&] { return state.systemDataContributors()[0].size.has_value(); }));
    // Cancels once loc0 is measured while loc1 waits at its gate; opening that gate lets the
    // worker reach the token check before loc2.
    state.systemDataCancellation()->cancel();
    measure.gates[1]->open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.systemDataScanning(); }));
    // Whether the location in progress was finished depends on when the token was read; the one
    // after it is never reached.
    EXPECT_FALSE(state.systemDataContributors()[2].size.has_value());
    // A cancelled measurement raises no toast.
    EXPECT_FALSE(state.toast().has_value());
}

TEST_F(AppStateSystemData, DeletingItemsStartsAFreshMeasurement) {
    FakeMeasure measure(1);
    // The only gate is opened before anything runs, so the rescan after the deletion never blocks.
    measure.gates[0]->open();
    measure.install(m_services);
    // Reports every request as removed, so the state goes on to its completion callback and then
    // the rescan.
    m_services.deleteItems = [](const std::vector<DeletionRequest>& requests, DeletionMode,
                                const std::optional<std::string>&, bool) {
        std::vector<DeletionOutcome> outcomes;
        for (const auto& request : requests) {
            outcomes.push_back({request.url, true, std::nullopt, std::nullopt});
        }
        return outcomes;
    };
    AppState state(m_services);
    bool completed = false;
    state.deleteSystemDataItems({{"/x/loc0/a", {}, std::nullopt}}, false, [&](const std::set<std::string>&) {
        completed = true;
        EXPECT_FALSE(state.systemDataScanning()); // the completion comes before the rescan
    });
    // runs can only reach 1 through the rescan, since no scan was started before the deletion.
    ASSERT_TRUE(test::waitUntil([&] { return measure.runs == 1 && !state.systemDataScanning(); }));
    EXPECT_TRUE(completed);
}

} // namespace
} // namespace qnt
