// What the duplicates and large-files pages pay to learn which listed files a deletion would
// refuse: 100,000 real files in 1,000 folders, judged one after another as a list of search
// results is. The "per_file" counter is the time for one file.
#include "services/DeletionService.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
                std::ofstream(file) << i;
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

void perFile(benchmark::State& state) {
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(files().paths().size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The check each page asked of every file: the rules on where it lies, the mount table unread.
void BM_PlaceRefusalPerFile(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t refused = 0;
        for (const auto& path : files().paths()) {
            refused += qnt::DeletionService::placeRefusal(path).has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(refused);
    }
    perFile(state);
}
BENCHMARK(BM_PlaceRefusalPerFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
