// What the duplicates and large-files pages pay to learn which listed files a deletion would
// refuse: 100,000 real files in 1,000 folders, judged one after another as a list of search
// results is. The "per_file" counter is the time for one file.
#include "platform/MountTable.h"
#include "services/DeletionService.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kFolders = 1'000;
constexpr int kFilesPerFolder = 100;

// The files, made once in a fresh folder of the temporary folder and removed at exit.
class Files {
public:
    Files() {
        std::error_code error;
        const auto temporary = std::filesystem::temp_directory_path(error);
        std::string pattern = ((error ? std::filesystem::path("/tmp") : temporary) / "qnt-refusal-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_root = pattern;
        m_paths.reserve(static_cast<std::size_t>(kFolders) * kFilesPerFolder);
        for (int f = 0; f < kFolders; ++f) {
            const std::filesystem::path folder = m_root / ("folder " + std::to_string(f));
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const std::filesystem::path file = folder / ("IMG_" + std::to_string(i) + ".jpg");
                std::ofstream{file}; // empty: what is judged is where a file lies, not what it holds
                m_paths.push_back(file.string());
            }
        }
    }
    ~Files() {
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    [[nodiscard]] const std::vector<std::string>& paths() const { return m_paths; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_paths;
};

const Files& files() {
    static const Files made;
    return made;
}

// Judges every file, with a judge made for each pass by makeJudge as a page makes one per list.
template <typename MakeJudge> void judgeEveryFile(benchmark::State& state, const MakeJudge& makeJudge) {
    for (auto _ : state) {
        const auto judge = makeJudge();
        std::size_t refused = 0;
        for (const auto& path : files().paths()) {
            refused += judge(path).has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(refused);
    }
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(files().paths().size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What a page asks: one judge for the list, the mount table read at its first file and held.
void BM_ListRefusal(benchmark::State& state) {
    judgeEveryFile(state, [] { return qnt::DeletionService::listRefusal(); });
}
BENCHMARK(BM_ListRefusal)->Unit(benchmark::kMillisecond);

// A machine with many mounts (snaps, containers): the table as it is, with 300 more of other file
// systems elsewhere.
void BM_ListRefusalManyMounts(benchmark::State& state) {
    auto table = qnt::MountTable::current().value_or(std::vector<qnt::Mount>{});
    for (int i = 0; i < 300; ++i) {
        table.push_back({1'000'000 + i, "7:" + std::to_string(i), "/", "/snap/app" + std::to_string(i) + "/1"});
    }
    qnt::DeletionEnvironment environment;
    environment.mountTable = [&table] { return std::optional<std::vector<qnt::Mount>>(table); };
    judgeEveryFile(state, [&environment] { return qnt::DeletionService::listRefusal(environment); });
}
BENCHMARK(BM_ListRefusalManyMounts)->Unit(benchmark::kMillisecond);

// What the pages asked before, for comparison: each file judged afresh with no mount table, so
// that what a mount shows elsewhere went unseen.
void BM_WithoutMountTablePerFile(benchmark::State& state) {
    qnt::DeletionEnvironment withoutTable;
    withoutTable.mountTable = [] { return std::optional<std::vector<qnt::Mount>>(); };
    judgeEveryFile(state, [&withoutTable] {
        return [&withoutTable](const std::string& path) {
            return qnt::DeletionService::judgePlace(path, withoutTable).reason;
        };
    });
}
BENCHMARK(BM_WithoutMountTablePerFile)->Unit(benchmark::kMillisecond);

// The same judgement made afresh for each file, the mount table read each time: what the judge
// saves.
void BM_JudgePlacePerFile(benchmark::State& state) {
    judgeEveryFile(
        state, [] { return [](const std::string& path) { return qnt::DeletionService::judgePlace(path).reason; }; });
}
BENCHMARK(BM_JudgePlacePerFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
