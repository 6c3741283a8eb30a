// What the duplicate finder reads, and when: changed, cloud-drive and cut-off files, the tree
// under its guard, cancellation between the stages, and fewer hashing threads than wanted.

#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "platform/FileDescriptor.h"
#include "platform/WorkerThreads.h"

#include "DuplicateFinderTestSupport.h"
#include "FolderChain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace qnt;
using namespace qnt::test;
using Phase = DuplicateProgress::Phase;

// Cancelled at each stage boundary: the result is empty and no done report follows.
TEST(DuplicateFinder, CancellationEndsTheRunWithoutResultOrFinalReport) {
    test::TempDir dir;
    const std::string same = content(100'000, 3);
    test::writeFile(dir / "a", same);
    test::writeFile(dir / "b", same);
    test::writeFile(dir / "c", same);
    const auto root = treeOf(dir.path());
    for (std::size_t cancelAtReport : {0u, 1u, 2u}) {
        SCOPED_TRACE(cancelAtReport);
        ScanCancellation token;
        std::size_t seen = 0;
        const FinderRun run = runFinder(root, 0, token, [&](const DuplicateProgress& p) {
            if (p.currentPath.empty() && seen++ == cancelAtReport) {
                token.cancel();
            }
        });
        EXPECT_TRUE(run.groups.empty());
        EXPECT_EQ(run.boundaries().size(), std::max<std::size_t>(cancelAtReport + 1, 2));
        for (const auto& r : run.reports) {
            EXPECT_NE(r.phase, Phase::done);
        }
    }
}

// A candidate's path may have changed since the scan. Whatever stands there now must not be
// followed, waited on or mistaken for the scanned file; the true copies still group.
TEST(DuplicateFinder, SkipsCandidatesThatChangedSinceTheScan) {
    struct Case {
        const char* label;
        std::function<void(const std::string&)> change;
    };
    const Case cases[] = {
        {"deleted", [](const std::string& p) { ::unlink(p.c_str()); }},
        {"now a pipe",
         [](const std::string& p) {
             ::unlink(p.c_str());
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"now a link to a copy",
         [](const std::string& p) {
             ::unlink(p.c_str());
             ASSERT_EQ(::symlink((p + "-target").c_str(), p.c_str()), 0);
         }},
        {"now longer", [](const std::string& p) { test::writeFile(p, content(100'000, 4) + "more"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string same = content(100'000, 4);
        for (const char* name : {"a", "b", "c", "c-target"}) {
            test::writeFile(dir / name, same);
        }
        const auto root = treeOf(dir.path());
        root->children.erase(root->children.begin() + 3); // c-target is not part of the tree
        c.change(dir / "c");
        const FinderRun run = runFinder(root, 0);
        ASSERT_EQ(run.groups.size(), 1u);
        EXPECT_EQ(pathsOf(run.groups[0]), (std::vector<std::string>{dir / "a", dir / "b"}));
        EXPECT_EQ(run.reports.back().phase, Phase::done);
    }
}

// The whole-file digest of a file that was not written to since its first 64 KiB were read goes
// on from there; one that was written to in between is read again from its start.
TEST(DuplicateFinder, ReadsAgainAFileChangedBetweenTheStages) {
    test::TempDir dir;
    const std::string same = content(200'000, 14);
    for (const char* name : {"a", "b", "c"}) {
        test::writeFile(dir / name, same);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3100)); // let the files settle
    const auto root = treeOf(dir.path());
    const std::string changed = content(65'536, 15) + same.substr(65'536);
    const FinderRun run = runFinder(root, 0, ScanCancellation(), [&](const DuplicateProgress& p) {
        if (p.phase == Phase::hashing && p.currentPath.empty() && p.processed == 3) {
            test::writeFile(dir / "b", changed); // same length, new head, after the first stage
        }
    });
    ASSERT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.groups[0].id, sha256Hex(same));
    EXPECT_EQ(pathsOf(run.groups[0]), (std::vector<std::string>{dir / "a", dir / "c"}));
}

TEST(DuplicateFinder, NeverOpensFilesUnderCloudDrives) {
    test::TempDir dir;
    const std::string same = content(70'000, 5);
    test::writeFile(dir / "home/a", same);
    test::writeFile(dir / "home/LIBRARY/cloudStorage/Drive/a", same);
    test::writeFile(dir / "home/Library/Mobile Documents/a", same);
    test::writeFile(dir / "home/Library/Mobile Documents/b", same);
    const FinderRun run = runFinder(treeOf(dir.path()), 0);
    EXPECT_TRUE(run.groups.empty());
    // They still count as handled.
    EXPECT_EQ(run.reports.back().processed, 4);
}

// A node cut off from its tree has only its bare name, which would name some other file.
// Copies whose paths are longer than the kernel takes in one call (deep in a chain of folders) are
// read as the scan reached them, in every stage: a short and a long file, each with a copy at the top.
TEST(DuplicateFinder, ReadsCopiesPastThePathLengthLimit) {
    constexpr int kDepth = 2100; // "/d" a level: past PATH_MAX whatever the temporary folder
    test::TempDir dir;
    const std::string base = dir.path();
    const std::string small = content(20'000, 5);
    const std::string large = content(300'000, 6);
    test::writeFile(dir / "small", small);
    test::writeFile(dir / "large", large);
    const test::FolderChain chain(base, kDepth, kDepth + 1);
    std::string deep = base;
    FileDescriptor level(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < kDepth && level.valid(); ++i) {
        level.reset(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        deep += "/d";
        if (i >= kDepth - 2) { // the chain removes every "f.bin" it holds
            const std::string& bytes = i == kDepth - 1 ? large : small;
            const FileDescriptor file(::openat(level.get(), "f.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
    }
    ASSERT_TRUE(level.valid());
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));

    ScanCancellation token;
    const auto root = DiskScanner::scan(base, 0, token, [](const ScanProgress&) {});
    ASSERT_NE(root, nullptr);
    std::set<std::vector<std::string>> found;
    for (const auto& group : runFinder(root, 1).groups) {
        std::vector<std::string> paths = pathsOf(group);
        std::sort(paths.begin(), paths.end());
        found.insert(paths);
    }
    const std::string upper = deep.substr(0, deep.size() - 2);
    EXPECT_EQ(found, (std::set<std::vector<std::string>>{{deep + "/f.bin", dir / "large"},
                                                         {upper + "/f.bin", dir / "small"}}));
}

TEST(DuplicateFinder, IgnoresNodesWithoutAnAbsolutePath) {
    test::TempDir dir;
    const std::string same = content(70'000, 6);
    test::writeFile(dir / "a", same);
    test::writeFile(dir / "b", same);
    const auto detached = FileNode::makeDirectory("detached");
    detached->append(FileNode::makeFile("a", 73'728, 70'000, std::nullopt));
    detached->append(FileNode::makeFile("b", 73'728, 70'000, std::nullopt));
    const FinderRun run = runFinder(detached, 0);
    EXPECT_TRUE(run.groups.empty());
    expectReport(run.reports.front(), Phase::collecting, 0, 0, 0);
}

// The tree is read under its guard (while collecting, and while the groups are weighed at the
// end), and the guard is free again before any file is hashed.
TEST(DuplicateFinder, ReadsTheTreeUnderItsGuardNeverWhileHashing) {
    test::TempDir dir;
    const std::string same = content(70'000, 8);
    test::writeFile(dir / "a", same);
    test::writeFile(dir / "b", same);
    const auto root = treeOf(dir.path());
    DuplicateFinder::TreeGuard guard;

    std::unique_lock detaching(guard);
    std::atomic<bool> collected{false};
    std::vector<bool> guardFreeAt;
    std::vector<DuplicateGroup> groups;
    std::thread search([&] {
        ScanCancellation token;
        groups = DuplicateFinder::find(
            root, 0, token,
            [&](const DuplicateProgress&) {
                collected = true;
                const bool free = guard.try_lock();
                if (free) {
                    guard.unlock();
                }
                guardFreeAt.push_back(free);
            },
            &guard);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(collected.load()) << "the walk waits for a detach in progress";
    detaching.unlock();
    search.join();
    ASSERT_FALSE(guardFreeAt.empty());
    EXPECT_TRUE(std::all_of(guardFreeAt.begin(), guardFreeAt.end(), [](bool b) { return b; }));
    EXPECT_EQ(groups.size(), 1u);
}

// Hashing threads the system refuses to start: the files are read by those that started, or by
// the caller's thread alone, and the groups and the stage reports come out as with every thread.
TEST(DuplicateFinder, FewerHashingThreadsThanWantedFindTheSameGroups) {
    test::TempDir dir;
    for (int g = 0; g < 12; ++g) {
        // Short files, files read in two stages, and some that share their first 64 KiB only.
        const std::size_t length = g % 3 == 0 ? 3000 : 70'000 + 100'000 * (g % 4);
        const std::string bytes = content(length, 300 + g);
        for (int copy = 0; copy < 3; ++copy) {
            test::writeFile(dir / ("g" + std::to_string(g) + "/" + std::to_string(copy)), bytes);
        }
        std::string nearly = bytes;
        nearly.back() = static_cast<char>(nearly.back() + 1);
        test::writeFile(dir / ("g" + std::to_string(g) + "/near"), nearly);
    }
    const auto root = treeOf(dir.path());
    const auto summary = [](const FinderRun& run) {
        std::vector<std::string> lines;
        for (const auto& group : run.groups) {
            std::string line = group.id;
            for (const auto& path : pathsOf(group)) {
                line += " " + path;
            }
            lines.push_back(line);
        }
        for (const auto& r : run.boundaries()) {
            lines.push_back(DuplicateProgress::rawValue(r.phase) + " " + std::to_string(r.processed) + "/" +
                            std::to_string(r.total) + " " + std::to_string(r.bytesRead));
        }
        return lines;
    };
    const std::vector<std::string> expected = summary(runFinder(root, 0));
    ASSERT_EQ(expected.size(), 12u + 4u) << "twelve groups and the four stage boundaries";
    for (const std::size_t allowed : {0, 1, 2, 20}) {
        SCOPED_TRACE(testing::Message() << allowed << " thread starts allowed");
        const ThreadStartLimit limit(allowed);
        EXPECT_EQ(summary(runFinder(root, 0)), expected);
    }
}
