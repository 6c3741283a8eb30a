// The large-files page on a tree with 300,000 files above its threshold: the background
// collection (walk, size sort, search keys, date and name orders), and what one keystroke in the
// search costs on the main thread (filter and order the list, find the ticked rows among it).
#include "model/LargeFilesListing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr int kFiles = 300'000;

// 30 top folders × 10 × 10 = 3,000 leaf folders of 100 files: camera images, numbered reports,
// mixed-case and non-ASCII names, a tenth of them without a date.
qnt::FileNode::Ptr makeTree() {
    std::mt19937_64 rng(17);
    std::lognormal_distribution<double> size(17.5, 1.5);
    std::uniform_int_distribution<std::int64_t> seconds(1'300'000'000, 1'700'000'000);
    const char* const tops[] = {"Users", "Library", "Projects", "Photos", "Movies", "Downloads"};
    const char* const stems[] = {"IMG_", "Report ", "backup-", "Übersicht ", "视频剪辑", "Archive.part"};
    const char* const extensions[] = {".JPG", ".pdf", ".tar.gz", ".docx", ".mov", ".zip"};
    auto root = qnt::FileNode::makeDirectory("/Volumes/Bench");
    int made = 0;
    for (int a = 0; a < 30; ++a) {
        auto top = qnt::FileNode::makeDirectory(std::string(tops[a % 6]) + "-" + std::to_string(a));
        root->append(top);
        for (int b = 0; b < 10; ++b) {
            auto mid = qnt::FileNode::makeDirectory("Folder " + std::to_string(b));
            top->append(mid);
            for (int c = 0; c < 10; ++c) {
                auto leaf = qnt::FileNode::makeDirectory("sub" + std::to_string(c));
                mid->append(leaf);
                for (int f = 0; f < kFiles / 3000; ++f, ++made) {
                    const auto bytes = static_cast<std::int64_t>(size(rng)) + 100'000'000;
                    std::optional<qnt::FileNode::TimePoint> date;
                    if (made % 10 != 0) {
                        date = qnt::FileNode::TimePoint(std::chrono::seconds(seconds(rng)));
                    }
                    leaf->append(qnt::FileNode::makeFile(stems[made % 6] + std::to_string(made) + extensions[f % 6],
                                                         bytes, bytes, date));
                }
            }
        }
    }
    root->finalizeTree();
    return root;
}

const qnt::FileNode::Ptr& tree() {
    static const qnt::FileNode::Ptr root = makeTree();
    return root;
}

const qnt::LargeFileList& collected() {
    static const qnt::LargeFileList list = qnt::LargeFileList::collect(tree(), 100'000'000);
    return list;
}

void BM_CollectAndSort(benchmark::State& state) {
    std::shared_mutex guard;
    for (auto _ : state) {
        auto list = qnt::LargeFileList::collect(tree(), 100'000'000, &guard);
        benchmark::DoNotOptimize(list);
    }
    state.counters["files"] = static_cast<double>(collected().size());
}
BENCHMARK(BM_CollectAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke: the list for the text typed so far, in the chosen order.
void BM_Keystroke(benchmark::State& state, const char* typed, qnt::LargeFileList::SortMode mode) {
    const auto& list = collected();
    std::size_t shown = 0;
    for (auto _ : state) {
        auto rows = list.listed(typed, mode);
        shown = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["listed"] = static_cast<double>(shown);
}
using Mode = qnt::LargeFileList::SortMode;
BENCHMARK_CAPTURE(BM_Keystroke, empty_size, "", Mode::size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, empty_name, "", Mode::name)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, r_size, "r", Mode::size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, report_date, " REPORT", Mode::date)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, folder_name, "folder 3/sub", Mode::name)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, uebersicht_size, "übersicht", Mode::size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, chinese_size, "视频", Mode::size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, nomatch_size, "no such file anywhere", Mode::size)->Unit(benchmark::kMillisecond);

// Typing a word letter by letter with every file ticked (after "select all"): each keystroke
// derives the listed files and the ticked ones among them, and sums both lists' sizes for the
// summary and the selection bar, as the page does.
void BM_TypingWithAllTicked(benchmark::State& state) {
    qnt::LargeFilesListing listing;
    listing.setFiles(std::make_shared<qnt::LargeFileList>(collected()));
    listing.pressSelectAll();
    const std::string word = "report 1";
    std::int64_t keystrokes = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t n = 1; n <= word.size(); ++n, ++keystrokes) {
            listing.setSearch(word.substr(0, n));
            bytes += listing.totalSize(listing.files()) + listing.totalSize(listing.selectedFiles());
        }
        listing.setSearch("");
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["keystroke"] =
        benchmark::Counter(static_cast<double>(keystrokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ticked"] = static_cast<double>(listing.selectedFiles().size());
}
BENCHMARK(BM_TypingWithAllTicked)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
