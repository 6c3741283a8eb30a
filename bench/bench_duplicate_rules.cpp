// The duplicates page with 100,000 groups (250,000 files) in a tree of 2,500 folders, a tenth of
// them with non-ASCII names: the background step that takes each file's path, and what runs on
// the main thread when a search ends, when the keep rule changes, for one tick of a card (the
// summary and the footer are worked out again), and after a deletion of 10,000 copies.
#include "model/DuplicateResults.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kGroups = 100'000;

struct Fixture {
    qnt::FileNode::Ptr root;
    std::vector<qnt::DuplicateGroup> groups;
};

Fixture make() {
    std::mt19937_64 rng(23);
    std::uniform_int_distribution<std::int64_t> seconds(1'300'000'000, 1'700'000'000);
    const char* const folders[] = {"Photos", "Backup", "Downloads", "项目资料", "Archivé", "Movies"};
    Fixture f;
    f.root = qnt::FileNode::makeDirectory("/Volumes/Bench");
    std::vector<qnt::FileNode::Ptr> leaves;
    for (int a = 0; a < 50; ++a) {
        auto top = qnt::FileNode::makeDirectory(std::string(folders[a % 6]) + " " + std::to_string(a));
        f.root->append(top);
        for (int b = 0; b < 50; ++b) {
            auto leaf = qnt::FileNode::makeDirectory("Folder " + std::to_string(b));
            top->append(leaf);
            leaves.push_back(leaf);
        }
    }
    std::uniform_int_distribution<std::size_t> pick(0, leaves.size() - 1);
    for (int g = 0; g < kGroups; ++g) {
        qnt::DuplicateGroup group;
        group.id = std::to_string(g);
        group.size = 2'000'000 + g;
        const int copies = g % 2 == 0 ? 2 : 3;
        for (int c = 0; c < copies; ++c) {
            auto file =
                qnt::FileNode::makeFile("IMG_" + std::to_string(g) + "_" + std::to_string(c) + ".jpg", group.size,
                                        group.size, qnt::FileNode::TimePoint(std::chrono::seconds(seconds(rng))));
            leaves[pick(rng)]->append(file);
            group.files.push_back(file);
        }
        f.groups.push_back(std::move(group));
    }
    f.root->finalizeTree();
    return f;
}

const Fixture& fixture() {
    static const Fixture f = make();
    return f;
}

const std::vector<qnt::ListedDuplicateGroup>& listedGroups() {
    static const auto listed = qnt::DuplicateResults::listed(fixture().groups, nullptr);
    return listed;
}

void BM_ListPaths(benchmark::State& state) {
    qnt::DuplicateFinder::TreeGuard guard;
    for (auto _ : state) {
        auto listed = qnt::DuplicateResults::listed(fixture().groups, &guard);
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ListPaths)->Unit(benchmark::kMillisecond);

// The groups arrive (moved in) and every copy but the oldest is ticked.
void BM_SearchEnds(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto results = std::make_unique<qnt::DuplicateResults>();
        const auto token = results->beginSearch();
        auto groups = listedGroups();
        state.ResumeTiming();
        results->finishSearch(token, false, std::move(groups));
        benchmark::DoNotOptimize(results->selectedPaths().size());
        state.PauseTiming();
        results.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchEnds)->Unit(benchmark::kMillisecond);

void BM_RuleChange(benchmark::State& state) {
    const auto strategy = static_cast<qnt::KeepStrategy>(state.range(0));
    for (auto _ : state) {
        auto selected = qnt::DuplicateKeepRules::selection(listedGroups(), strategy);
        benchmark::DoNotOptimize(selected);
    }
    state.SetLabel(qnt::KeepStrategies::rawValue(strategy));
}
BENCHMARK(BM_RuleChange)
    ->Arg(static_cast<int>(qnt::KeepStrategy::newest))
    ->Arg(static_cast<int>(qnt::KeepStrategy::shortestPath))
    ->Unit(benchmark::kMillisecond);

// One tick, and everything the page shows that depends on the ticks.
void BM_OneTick(benchmark::State& state) {
    qnt::DuplicateResults results;
    results.finishSearch(results.beginSearch(), false, listedGroups());
    const std::string path = listedGroups()[kGroups / 2].paths[0];
    for (auto _ : state) {
        results.toggle(path);
        benchmark::DoNotOptimize(results.selectedFileCount());
        benchmark::DoNotOptimize(results.selectedBytes());
        benchmark::DoNotOptimize(results.risk());
        benchmark::DoNotOptimize(results.totalWasted());
    }
}
BENCHMARK(BM_OneTick)->Unit(benchmark::kMicrosecond);

// What the alert, the sheet and the deletion take: the ticked files themselves.
void BM_SelectedFiles(benchmark::State& state) {
    qnt::DuplicateResults results;
    results.finishSearch(results.beginSearch(), false, listedGroups());
    for (auto _ : state) {
        auto files = results.selectedFiles();
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_SelectedFiles)->Unit(benchmark::kMillisecond);

void BM_AfterDeletion(benchmark::State& state) {
    qnt::PathSet requested;
    for (int g = 0; g < 10'000; ++g) {
        requested.insert(listedGroups()[static_cast<std::size_t>(g) * 10].paths[1]);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto results = std::make_unique<qnt::DuplicateResults>();
        results->finishSearch(results->beginSearch(), false, listedGroups());
        state.ResumeTiming();
        results->removePaths(requested);
        benchmark::DoNotOptimize(results->groups().size());
        state.PauseTiming();
        results.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AfterDeletion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
