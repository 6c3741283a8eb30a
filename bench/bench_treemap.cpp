// Lays out a folder with 100,000 children, as the treemap view does on every relayout (56 tiles
// shown), and, to show the row test's cost, with every child laid out.
#include "model/TreemapLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds n file nodes whose sizes come from a log-normal distribution seeded with 7, so every run
// gets the same sizes. Adding 1 keeps each size above zero, and the nodes are made after sorting,
// largest first.
std::vector<qnt::FileNode::Ptr> children(std::size_t n) {
    std::mt19937_64 rng(7);
    std::lognormal_distribution<double> dist(12.0, 2.5);
    std::vector<std::int64_t> sizes(n);
    for (auto& s : sizes) {
        s = static_cast<std::int64_t>(dist(rng)) + 1;
    }
    // Sorting through reverse iterators leaves the values in descending order, so {3, 9, 5}
    // becomes {9, 5, 3}.
    std::sort(sizes.rbegin(), sizes.rend());
    std::vector<qnt::FileNode::Ptr> nodes;
    nodes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        nodes.push_back(qnt::FileNode::makeFile("f" + std::to_string(i), sizes[i], sizes[i], std::nullopt));
    }
    return nodes;
}

void BM_LayoutViewLimit(benchmark::State& state) {
    const auto nodes = children(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The 900 by 620 rectangle and the limit of 56 match what the view shows.
        auto tiles = qnt::TreemapLayout::layout(nodes, {0, 0, 900, 620}, 56);
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_LayoutViewLimit)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_LayoutEveryChild(benchmark::State& state) {
    const auto nodes = children(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // With nodes.size() as the limit, all 100,000 children are laid out.
        auto tiles = qnt::TreemapLayout::layout(nodes, {0, 0, 900, 620}, nodes.size());
        benchmark::DoNotOptimize(tiles);
    }
}
BENCHMARK(BM_LayoutEveryChild)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
