#include "engine/DuplicateFinder.h"
#include "platform/WorkerThreads.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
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
using Phase = DuplicateProgress::Phase;

namespace {

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Deterministic bytes that differ with the seed from the very first byte on.
std::string content(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

FileNode::TimePoint at(std::int64_t seconds) {
    return FileNode::TimePoint(std::chrono::seconds(seconds));
}

void setModified(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A tree of nodes for a real folder, as a scan with no size threshold would give it: every
// regular file is a node with its allocated size, logical length and modification time.
// Unlike the scanner it keeps every hard-link name as its own node.
FileNode::Ptr nodeFor(const std::string& path, const std::string& name) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        auto dir = FileNode::makeDirectory(name);
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string entry = e->d_name;
                if (entry != "." && entry != "..") {
                    names.push_back(entry);
                }
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const auto& entry : names) {
            if (auto child = nodeFor(path + "/" + entry, entry)) {
                dir->append(child);
            }
        }
        return dir;
    }
    if (!S_ISREG(st.st_mode)) {
        return nullptr;
    }
    return FileNode::makeFile(name, std::max<std::int64_t>(st.st_blocks * 512, 0), st.st_size,
                              FileNode::TimePoint(std::chrono::seconds(st.st_mtim.tv_sec)));
}

FileNode::Ptr treeOf(const std::string& root) {
    return nodeFor(root, root);
}

FileNode::Ptr childNamed(const FileNode::Ptr& dir, const std::string& name) {
    for (const auto& child : dir->children) {
        if (child->name == name) {
            return child;
        }
    }
    return nullptr;
}

struct FinderRun {
    std::vector<DuplicateGroup> groups;
    std::vector<DuplicateProgress> reports;

    // The unthrottled reports: every one without a path.
    [[nodiscard]] std::vector<DuplicateProgress> boundaries() const {
        std::vector<DuplicateProgress> out;
        std::copy_if(reports.begin(), reports.end(), std::back_inserter(out),
                     [](const auto& r) { return r.currentPath.empty(); });
        return out;
    }
};

FinderRun runFinder(const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& token = ScanCancellation(),
                    const std::function<void(const DuplicateProgress&)>& onReport = {}) {
    FinderRun run;
    run.groups = DuplicateFinder::find(root, minSize, token, [&](const DuplicateProgress& p) {
        run.reports.push_back(p);
        if (onReport) {
            onReport(p);
        }
    });
    return run;
}

// The node's path from its parent chain.
std::string fullPath(const FileNode::Ptr& node) {
    const auto parent = node->parent.lock();
    if (!parent) {
        return node->name;
    }
    const std::string above = fullPath(parent);
    return above == "/" ? "/" + node->name : above + "/" + node->name;
}

std::vector<std::string> pathsOf(const DuplicateGroup& group) {
    std::vector<std::string> paths;
    for (const auto& node : group.files) {
        paths.push_back(fullPath(node));
    }
    return paths;
}

void expectReport(const DuplicateProgress& r, Phase phase, std::int64_t processed, std::int64_t total,
                  std::int64_t bytesRead) {
    EXPECT_EQ(r.phase, phase);
    EXPECT_EQ(r.processed, processed);
    EXPECT_EQ(r.total, total);
    EXPECT_EQ(r.bytesRead, bytesRead);
    EXPECT_EQ(r.currentPath, "");
}

std::int64_t allocated(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_blocks * 512;
}

} // namespace

// One tree with every kind of near and true duplicate: the groups, their order and waste.
TEST(DuplicateFinder, FindsTrueDuplicatesOfAMixedTreeInWasteOrder) {
    test::TempDir dir;
    const std::string shared64k = content(65'536, 7);
    test::writeFile(dir / "head/a", content(200'000, 1));
    test::writeFile(dir / "head/b", content(200'000, 2)); // same size, different first 64 KiB
    const std::string first4k = content(4096, 16);
    test::writeFile(dir / "head4k/a", first4k + content(145'904, 17));
    test::writeFile(dir / "head4k/b", first4k + content(145'904, 18)); // only the first 4 KiB alike
    test::writeFile(dir / "short/a", content(1000, 19));
    test::writeFile(dir / "short/b", content(1000, 19) + "x"); // same blocks, not the same length
    test::writeFile(dir / "tail/a", shared64k + content(134'464, 3));
    test::writeFile(dir / "tail/b", shared64k + content(134'464, 4)); // same first 64 KiB
    const std::string triple = content(300'000, 5);
    for (const char* name : {"triple/x", "triple/y", "triple/z"}) {
        test::writeFile(dir / name, triple);
    }
    const std::string pair = content(100'000, 6);
    test::writeFile(dir / "pair/newer", pair);
    test::writeFile(dir / "pair/older", pair);
    setModified(dir / "pair/newer", 1'700'000'000);
    setModified(dir / "pair/older", 1'600'000'000);
    test::writeFile(dir / "empty/e1", "");
    test::writeFile(dir / "empty/e2", "");
    // Two names of one file and nothing else alike: not a duplicate.
    test::writeFile(dir / "links/orig", content(80'000, 8));
    ASSERT_EQ(::link((dir / "links/orig").c_str(), (dir / "links/link").c_str()), 0);
    // Two names of one file plus a real copy: one group of the copy and one of the names.
    const std::string linked = content(50'000, 9);
    test::writeFile(dir / "links2/orig", linked);
    ASSERT_EQ(::link((dir / "links2/orig").c_str(), (dir / "links2/link").c_str()), 0);
    test::writeFile(dir / "links2/copy", linked);
    setModified(dir / "links2/orig", 1'500'000'000);
    setModified(dir / "links2/copy", 1'550'000'000);
    test::writeFile(dir / "lonely", content(123'456, 10)); // no size-mate

    const auto root = treeOf(dir.path());

    const auto started = std::chrono::steady_clock::now();
    const FinderRun run = runFinder(root, 0);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    ASSERT_EQ(run.groups.size(), 4u);
    const auto& g0 = run.groups[0];
    EXPECT_EQ(g0.id, sha256Hex(triple));
    EXPECT_EQ(g0.size, allocated(dir / "triple/x"));
    EXPECT_EQ(pathsOf(g0), (std::vector<std::string>{dir / "triple/x", dir / "triple/y", dir / "triple/z"}));
    EXPECT_EQ(g0.wastedBytes(), 2 * allocated(dir / "triple/x"));

    const auto& g1 = run.groups[1];
    EXPECT_EQ(g1.id, sha256Hex(pair));
    EXPECT_EQ(pathsOf(g1), (std::vector<std::string>{dir / "pair/older", dir / "pair/newer"}));
    EXPECT_EQ(g1.wastedBytes(), allocated(dir / "pair/older"));

    // The two names of links2's file share their date; the first by path stands for both.
    const auto& g2 = run.groups[2];
    EXPECT_EQ(g2.id, sha256Hex(linked));
    EXPECT_EQ(pathsOf(g2), (std::vector<std::string>{dir / "links2/link", dir / "links2/copy"}));
    EXPECT_EQ(g2.wastedBytes(), allocated(dir / "links2/copy"));

    const auto& g3 = run.groups[3];
    EXPECT_EQ(g3.id, sha256Hex(""));
    EXPECT_EQ(g3.size, 0);
    EXPECT_EQ(pathsOf(g3), (std::vector<std::string>{dir / "empty/e1", dir / "empty/e2"}));
    EXPECT_EQ(g3.wastedBytes(), 0);

    // 21 files; all but "lonely" have a size-mate. The first 64 KiB match for tail (2), triple
    // (3), pair (2), empty (2), links (2) and links2 (3): D = 14.
    const auto b = run.boundaries();
    ASSERT_EQ(b.size(), 4u);
    expectReport(b[0], Phase::collecting, 0, 21, 0);
    expectReport(b[1], Phase::hashing, 1, 21, 0);
    expectReport(b[2], Phase::hashing, 21, 35, 0);
    const std::int64_t fullyHashed = 2 * allocated(dir / "tail/a") + 3 * allocated(dir / "triple/x") +
                                     2 * allocated(dir / "pair/older") + 2 * allocated(dir / "links/orig") +
                                     3 * allocated(dir / "links2/orig");
    expectReport(b[3], Phase::done, 21, 35, fullyHashed);
    if (elapsed < std::chrono::milliseconds(150)) {
        EXPECT_EQ(b.size(), run.reports.size()) << "no throttled report within the first 0.15 s";
    }
}

// A bind mount shows one folder at two paths; its files are never duplicates of themselves.
TEST(DuplicateFinder, NeverGroupsAFileWithItselfThroughABindMount) {
    test::TempDir dir;
    const std::string same = content(70'000, 11);
    test::writeFile(dir / "data/f", same);
    test::writeFile(dir / "data/copy", same);
    test::makeDirs(dir / "mirror");
    if (::mount((dir / "data").c_str(), (dir / "mirror").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "bind mounts need the right to mount";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{dir / "mirror"};

    const auto root = treeOf(dir.path());
    const FinderRun run = runFinder(root, 0);
    ASSERT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.groups[0].files.size(), 2u) << "f and copy, each once";
    const auto paths = pathsOf(run.groups[0]);
    std::vector<std::string> files;
    for (const auto& p : paths) {
        files.push_back(p.substr(p.rfind('/') + 1));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"copy", "f"}));

    // Only the two views of one file: no group at all.
    test::writeFile(dir / "data/copy", content(70'000, 12));
    EXPECT_TRUE(runFinder(treeOf(dir.path()), 0).groups.empty());
}

// The same file reached through two nodes of the tree (two names of one inode).
TEST(DuplicateFinder, NeverGroupsTwoNamesOfOneFile) {
    test::TempDir dir;
    test::writeFile(dir / "a", content(90'000, 13));
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "b").c_str()), 0);
    const FinderRun run = runFinder(treeOf(dir.path()), 0);
    EXPECT_TRUE(run.groups.empty());
    EXPECT_EQ(run.reports.back().phase, Phase::done);
}

TEST(DuplicateFinder, ReportsTheFixedSequenceWhenThereIsNothingToHash) {
    // None of these files exists: a run that opened one would find nothing, but it must not try.
    const auto distinct = FileNode::makeDirectory("/nonexistent-qnt");
    distinct->append(FileNode::makeFile("one", 4096, 1000, std::nullopt));
    distinct->append(FileNode::makeFile("two", 8192, 5000, std::nullopt));
    const auto oneFile = FileNode::makeDirectory("/nonexistent-qnt");
    oneFile->append(FileNode::makeFile("one", 4096, 1000, std::nullopt));

    struct Case {
        const char* label;
        FileNode::Ptr root;
        std::int64_t minSize;
        bool cancelled;
        std::int64_t n;
    };
    const Case cases[] = {
        {"no file reaches the minimum", distinct, 10'000, false, 0},
        {"a single file", oneFile, 0, false, 1},
        {"distinct sizes, even when cancelled", distinct, 0, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScanCancellation token;
        if (c.cancelled) {
            token.cancel();
        }
        const FinderRun run = runFinder(c.root, c.minSize, token);
        EXPECT_TRUE(run.groups.empty());
        ASSERT_EQ(run.reports.size(), 3u);
        expectReport(run.reports[0], Phase::collecting, 0, c.n, 0);
        expectReport(run.reports[1], Phase::hashing, c.n, std::max<std::int64_t>(1, c.n), 0);
        expectReport(run.reports[2], Phase::done, c.n, std::max<std::int64_t>(1, c.n), 0);
    }
}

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

// The tree is read under its guard, and the guard is free again before any file is hashed.
TEST(DuplicateFinder, ReadsTheTreeUnderItsGuardOnlyWhileCollecting) {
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

// Recorded sizes decide who is compared and how groups rank; dates and paths order the files.
TEST(DuplicateFinder, OrdersFilesByDateThenPathAndGroupsByWasteThenSize) {
    test::TempDir dir;
    const std::string big = content(1000, 20);
    const std::string small = content(1000, 21);
    for (const char* name : {"b/x", "a/x", "c/x"}) {
        test::writeFile(dir / name, big);
    }
    for (const char* name : {"s1", "s2", "s3"}) {
        test::writeFile(dir / name, small);
    }
    // A file that matches the big ones but has no size-mate of its own is never opened.
    test::writeFile(dir / "unmatched", big);

    const auto root = FileNode::makeDirectory(dir.path());
    for (const char* sub : {"a", "b", "c"}) {
        auto folder = FileNode::makeDirectory(sub);
        root->append(folder);
    }
    // Two files of 10 MB recorded size waste as much as three of 5 MB: the bigger first.
    childNamed(root, "b")->append(FileNode::makeFile("x", 10'000'000, 1000, at(1'577'836'800))); // 2020
    childNamed(root, "a")->append(FileNode::makeFile("x", 10'000'000, 1000, std::nullopt));
    childNamed(root, "c")->append(FileNode::makeFile("x", 5'000'000, 1000, at(1'546'300'800))); // 2019
    root->append(FileNode::makeFile("s1", 5'000'000, 1000, at(1'546'300'800)));
    root->append(FileNode::makeFile("s2", 5'000'000, 1000, at(1'546'300'800)));
    root->append(FileNode::makeFile("s3", 5'000'000, 1000, at(1'546'300'800)));
    root->append(FileNode::makeFile("unmatched", 7'000'000, 1000, std::nullopt));

    const FinderRun run = runFinder(root, 0);
    ASSERT_EQ(run.groups.size(), 2u);
    // The big content met c/x (5 MB) in the first 64 KiB bucket: mixed recorded sizes, and the
    // group's size is that of its first (undated) file.
    EXPECT_EQ(pathsOf(run.groups[0]), (std::vector<std::string>{dir / "a/x", dir / "c/x", dir / "b/x"}));
    EXPECT_EQ(run.groups[0].size, 10'000'000);
    EXPECT_EQ(run.groups[0].wastedBytes(), 20'000'000);
    EXPECT_EQ(pathsOf(run.groups[1]), (std::vector<std::string>{dir / "s1", dir / "s2", dir / "s3"}));

    // Equal waste: 2 × 10 MB against 3 × 5 MB puts the 10 MB group first.
    const auto tie = FileNode::makeDirectory(dir.path());
    tie->append(FileNode::makeFile("s1", 5'000'000, 1000, std::nullopt));
    tie->append(FileNode::makeFile("s2", 5'000'000, 1000, std::nullopt));
    tie->append(FileNode::makeFile("s3", 5'000'000, 1000, std::nullopt));
    auto a = FileNode::makeDirectory("a");
    auto b = FileNode::makeDirectory("b");
    tie->append(a);
    tie->append(b);
    a->append(FileNode::makeFile("x", 10'000'000, 1000, std::nullopt));
    b->append(FileNode::makeFile("x", 10'000'000, 1000, std::nullopt));
    const FinderRun tied = runFinder(tie, 0);
    ASSERT_EQ(tied.groups.size(), 2u);
    EXPECT_EQ(tied.groups[0].size, 10'000'000);
    EXPECT_EQ(tied.groups[1].size, 5'000'000);
    EXPECT_EQ(tied.groups[0].wastedBytes(), tied.groups[1].wastedBytes());
}

// Many groups hashed at once give the same groups as the files say, each id once.
TEST(DuplicateFinder, ManyGroupsComeOutWhole) {
    test::TempDir dir;
    constexpr int groupCount = 60;
    for (int g = 0; g < groupCount; ++g) {
        const std::string bytes = content(70'000 + 1000 * (g % 5), 100 + g);
        for (int copy = 0; copy <= g % 3 + 1; ++copy) {
            test::writeFile(dir / ("g" + std::to_string(g) + "/" + std::to_string(copy)), bytes);
        }
    }
    const auto root = treeOf(dir.path());
    const FinderRun run = runFinder(root, 0);
    ASSERT_EQ(run.groups.size(), static_cast<std::size_t>(groupCount));
    std::set<std::string> ids;
    for (const auto& group : run.groups) {
        ids.insert(group.id);
        const auto folder = group.files.front()->parent.lock();
        ASSERT_NE(folder, nullptr);
        for (const auto& file : group.files) {
            EXPECT_EQ(file->parent.lock(), folder) << "one group holds the copies of one folder";
        }
        EXPECT_EQ(group.files.size(), folder->children.size());
    }
    EXPECT_EQ(ids.size(), run.groups.size());
    EXPECT_TRUE(std::is_sorted(run.groups.begin(), run.groups.end(),
                               [](const auto& x, const auto& y) { return x.wastedBytes() > y.wastedBytes(); }));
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

TEST(DuplicateFinder, PhaseRawValuesRoundTrip) {
    for (Phase phase : {Phase::collecting, Phase::hashing, Phase::done}) {
        EXPECT_EQ(DuplicateProgress::phaseFromRawValue(DuplicateProgress::rawValue(phase)), phase);
    }
    EXPECT_EQ(DuplicateProgress::phaseFromRawValue("Done"), std::nullopt);
}
