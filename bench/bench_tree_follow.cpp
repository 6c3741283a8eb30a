// What the tree's following of a deletion costs: on the main thread, taking in what a move put into
// a Trash folder the tree shows (100,000 files at once, as the large-files page moves them; one at
// a time for comparison) and a scanned subtree whose files share blocks with files the tree counts;
// on the deleting thread, naming each item where the tree reaches it.
#include "app/TreeFollow.h"
#include "model/FileNode.h"
#include "model/FileNodeHardLinks.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using qnt::FileNode;

// A folder "files" holding n file nodes of assorted sizes, in a tree of its own.
FileNode::Ptr trashWith(std::size_t n, FileNode::Ptr& files) {
    auto root = FileNode::makeDirectory("/home/u");
    files = FileNode::makeDirectory("files");
    root->append(files);
    for (std::size_t i = 0; i < n; ++i) {
        const auto size = static_cast<std::int64_t>(1'000'000 + (i * 7919) % 50'000'000);
        files->append(FileNode::makeFile("old-" + std::to_string(i), size, size, std::nullopt));
    }
    root->finalizeTree();
    return root;
}

std::vector<FileNode::FoundFile> arrivals(std::size_t n) {
    std::vector<FileNode::FoundFile> found(n);
    for (std::size_t i = 0; i < n; ++i) {
        found[i].name = "file-" + std::to_string(i) + ".bin";
        found[i].size = static_cast<std::int64_t>(1'000'000 + (i * 104'729) % 150'000'000);
        found[i].logicalSize = found[i].size;
        found[i].identity = {1, 1'000'000 + i};
    }
    return found;
}

// n files arriving in a folder of n: all in one call, or one call each.
void takeIn(benchmark::State& state, bool atOnce) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto found = arrivals(n);
    for (auto _ : state) {
        state.PauseTiming();
        FileNode::Ptr files;
        const auto root = trashWith(n, files);
        // Made ready on the deleting thread, as a move's plan makes them: the window's part is timed.
        const FileNode::FoundFiles ready = atOnce ? FileNode::madeAhead(found, 1'000'000) : FileNode::FoundFiles{};
        state.ResumeTiming();
        if (atOnce) {
            files->adoptFilesAdjustingAncestors(ready);
        }
        for (std::size_t i = 0; !atOnce && i < found.size(); ++i) {
            files->adoptFilesAdjustingAncestors({found[i]}, 1'000'000);
        }
        benchmark::DoNotOptimize(root->size);
    }
}

void BM_TakeInFilesAtOnce(benchmark::State& state) {
    takeIn(state, true);
}
BENCHMARK(BM_TakeInFilesAtOnce)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_TakeInFilesOneByOne(benchmark::State& state) {
    takeIn(state, false);
}
BENCHMARK(BM_TakeInFilesOneByOne)->Arg(10'000)->Unit(benchmark::kMillisecond);

// A tree whose record holds n files of two names each, and a subtree scanned apart that holds a
// third name of each: taking it in counts each file once.
void BM_TakeInSubtreeSharingBlocks(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto root = FileNode::makeDirectory("/home/u");
        auto a = FileNode::makeDirectory("a");
        auto b = FileNode::makeDirectory("b");
        auto trash = FileNode::makeDirectory("trash");
        root->append(a);
        root->append(b);
        root->append(trash);
        root->hardLinks = std::make_unique<qnt::FileNodeHardLinks>();
        auto moved = FileNode::makeDirectory("moved");
        moved->hardLinks = std::make_unique<qnt::FileNodeHardLinks>();
        for (std::size_t i = 0; i < n; ++i) {
            a->ownSize += 4096;
            a->ownFileCount += 1;
            b->ownFileCount += 1;
            moved->ownSize += 4096;
            moved->ownFileCount += 1;
            root->hardLinks->addFile(4096, 100, 3, nullptr, {{a.get(), {}}, {b.get(), {}}}, {1, i + 1});
            moved->hardLinks->addFile(4096, 100, 3, nullptr, {{moved.get(), {}}}, {1, i + 1});
        }
        root->hardLinks->seal();
        moved->hardLinks->seal();
        root->finalizeTree();
        moved->finalizeTree();
        state.ResumeTiming();
        trash->adoptAdjustingAncestors(moved);
        benchmark::DoNotOptimize(root->size);
    }
}
BENCHMARK(BM_TakeInSubtreeSharingBlocks)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The names in the tree of n items in 100 folders of a real folder, as the deleting thread takes
// them before each item goes (the mount table read once).
void BM_NamesOfItems(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const char* tmp = std::getenv("TMPDIR");
    std::string top = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qnt-bench-names-XXXXXX";
    if (::mkdtemp(top.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (int f = 0; f < 100; ++f) {
        ::mkdir((top + "/folder-" + std::to_string(f)).c_str(), 0755);
    }
    const auto root = FileNode::makeDirectory(top);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < n; ++i) {
        paths.push_back(top + "/folder-" + std::to_string(i / (n / 100 + 1)) + "/file-" + std::to_string(i));
    }
    for (auto _ : state) {
        const qnt::TreeFollow::Places places(root);
        std::size_t names = 0;
        for (const auto& path : paths) {
            names += places.namesOf(path).size();
        }
        benchmark::DoNotOptimize(names);
    }
    std::filesystem::remove_all(top);
}
BENCHMARK(BM_NamesOfItems)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
