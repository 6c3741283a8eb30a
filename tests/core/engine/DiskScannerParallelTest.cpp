// The scanner's walk on several threads: the same tree as on one, with threads that could not
// be started, and a prompt end when cancelled.

#include "engine/DiskScanner.h"
#include "platform/WorkerThreads.h"

#include "ScanTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fts.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::alloc;
using test::bytes;
using test::describe;
using test::deserialize;
using test::ScanOutcome;
using test::TempDir;
using test::writeFile;

// Names (relative to root) in the order an fts walk meets them, of every regular file with
// several hard links: the name the one-thread walk counts is the first of each file.
std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> hardLinkNamesInWalkOrder(const std::string& root) {
    std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> names;
    std::string path = root;
    char* paths[] = {path.data(), nullptr};
    FTS* fts = ::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    while (FTSENT* e = fts != nullptr ? ::fts_read(fts) : nullptr) {
        if (e->fts_info == FTS_F && e->fts_statp->st_nlink > 1) {
            names[{e->fts_statp->st_dev, e->fts_statp->st_ino}].push_back(e->fts_path + root.size() + 1);
        }
    }
    if (fts != nullptr) {
        ::fts_close(fts);
    }
    return names;
}

// Folders with files of few sizes (so that many siblings tie on size), names that tie on the
// name order too, links with long targets, files with hard links in several folders, and
// folders another user cannot open.
void makeMixedTree(const std::string& root) {
    const std::size_t sizes[] = {0, 100, 5000, 9000, 20000, 9000};
    for (int top = 0; top < 10; ++top) {
        for (int sub = 0; sub < 8; ++sub) {
            const std::string folder = root + "/t" + std::to_string(top) + "/s" + std::to_string(sub);
            for (int k = 0; k < 6; ++k) {
                writeFile(folder + "/f" + std::to_string(k), bytes(sizes[(top + sub + k) % 6]));
            }
            writeFile(folder + "/Readme", bytes(9000));
            writeFile(folder + "/README", bytes(9000));
            ASSERT_EQ(::symlink(std::string(150 + top, 'x').c_str(), (folder + "/far").c_str()), 0);
        }
    }
    // Hard links: a large file and a small one with a name in several folders that hold nothing
    // else, so that the folder of the counted name is the only one with their bytes.
    writeFile(root + "/t3/s4/hl/big.bin", bytes(300000));
    writeFile(root + "/t3/s4/hl/small.bin", bytes(3000));
    for (const char* other : {"t0/s7/hl", "t7/s1/hl", "t9/hl", "hl", "t5/s2/hl"}) {
        test::makeDirs(root + "/" + other);
        for (const char* name : {"big.bin", "small.bin"}) {
            ASSERT_EQ(::link((root + "/t3/s4/hl/" + name).c_str(), (root + "/" + other + "/" + name).c_str()), 0);
        }
    }
    ASSERT_EQ(::linkat(AT_FDCWD, (root + "/t1/s1/far").c_str(), AT_FDCWD, (root + "/t6/s6/far-again").c_str(), 0), 0);
    ASSERT_EQ(::chmod((root + "/t5/s2").c_str(), 0), 0);
    ASSERT_EQ(::chmod((root + "/t8").c_str(), 0), 0);
}

// The walk on several threads gives the one-thread tree, node for node, on every run; and the
// one-thread tree counts each multiply-linked file under the name an fts walk meets first.
TEST(DiskScannerTest, ParallelWalkGivesTheOneThreadTree) {
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    const std::string root = tmp / "tree";
    makeMixedTree(root);
    const std::int64_t threshold = alloc(root + "/t3/s4/hl/big.bin");
    const std::int64_t smallBytes = alloc(root + "/t3/s4/hl/small.bin");

    // In a mount namespace of its own where that is allowed: a folder shown a second time by a
    // bind mount, and one that contains itself.
    const std::string outcome = test::runAsUser(0, [&] {
        std::string mounts = "mounts";
        test::makeDirs(root + "/t2/s5/mirror");
        test::makeDirs(root + "/t4/s0/loop");
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((root + "/t6").c_str(), (root + "/t2/s5/mirror").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(root.c_str(), (root + "/t4/s0/loop").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            mounts = errno == EPERM ? "no mounts: not permitted" : "no mounts: " + std::string(std::strerror(errno));
        }
        return mounts + "\n" + test::runUnprivileged([&] {
                   const auto scanWith = [&](unsigned threads) {
                       ScanCancellation token;
                       return DiskScanner::detail::scan(
                           root, threshold, token, [](const ScanProgress&) {}, {},
                           [] { return std::chrono::steady_clock::now(); }, threads);
                   };
                   const auto oneThread = scanWith(1);
                   const std::string expected = describe(oneThread);
                   std::string verdict;
                   for (int run = 0; run < 6; ++run) {
                       verdict += describe(scanWith(run % 2 == 0 ? 8 : 3)) == expected ? '=' : 'x';
                   }
                   std::string firstNames;
                   for (const auto& [file, names] : hardLinkNamesInWalkOrder(root)) {
                       firstNames += names.front() + "|";
                   }
                   return verdict + "\n" + firstNames + "\n" + expected;
               });
    });
    const std::size_t firstLine = outcome.find('\n');
    ASSERT_NE(firstLine, std::string::npos) << outcome;
    std::cout << "[ bind mounts ] " << outcome.substr(0, firstLine) << '\n';
    std::istringstream rest(outcome.substr(firstLine + 1));
    std::string verdict, firstNames;
    std::getline(rest, verdict);
    std::getline(rest, firstNames);
    EXPECT_EQ(verdict, "======");
    const ScanOutcome tree = deserialize(rest.str().substr(static_cast<std::size_t>(rest.tellg())));
    ASSERT_TRUE(tree.hasTree);

    // Each multiply-linked file has its bytes, and the large one its node, under its first name
    // only; every other name counts as a file without bytes.
    std::set<std::string> counted;
    for (std::size_t start = 0, bar; (bar = firstNames.find('|', start)) != std::string::npos; start = bar + 1) {
        counted.insert(firstNames.substr(start, bar - start));
    }
    ASSERT_EQ(counted.size(), 2u) << firstNames;
    int bigNodes = 0;
    int foldersWithSmallBytes = 0;
    for (const auto& [path, facts] : tree.nodes) {
        const std::string relative = path.size() > root.size() ? path.substr(root.size() + 1) : "";
        if (relative.ends_with("big.bin")) {
            ++bigNodes;
            EXPECT_TRUE(counted.contains(relative)) << relative;
        }
        if (relative.ends_with("hl")) {
            const bool holdsCounted = counted.contains(relative + "/small.bin");
            EXPECT_EQ(facts.smallFileBytes, holdsCounted ? smallBytes : 0) << relative;
            // Both names count as files; the large one is folded only where it is not counted.
            EXPECT_EQ(facts.smallFileCount, counted.contains(relative + "/big.bin") ? 1 : 2) << relative;
            foldersWithSmallBytes += holdsCounted ? 1 : 0;
        }
    }
    EXPECT_EQ(bigNodes, 1);
    EXPECT_EQ(foldersWithSmallBytes, 1);
    EXPECT_TRUE(tree.nodes.at(root + "/t8").isUnreadable);
}

// Threads the system refuses to start: the walk goes on with those that started, or on the
// caller's thread alone, and gives the one-thread tree and the same final count.
TEST(DiskScannerTest, AWalkWithFewerThreadsThanWantedGivesTheOneThreadTree) {
    TempDir tmp;
    const std::string root = tmp / "tree";
    makeMixedTree(root);
    const auto scanWith = [&](unsigned threads) {
        ScanCancellation token;
        ScanProgress last;
        auto tree = DiskScanner::detail::scan(
            root, 0, token, [&](const ScanProgress& p) { last = p; }, {},
            [] { return std::chrono::steady_clock::now(); }, threads);
        return describe(tree) + std::to_string(last.files) + " files, " + std::to_string(last.dirs) + " folders";
    };
    const std::string expected = scanWith(1);
    for (const std::size_t allowed : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << allowed << " of 8 threads");
        const ThreadStartLimit limit(allowed);
        EXPECT_EQ(scanWith(8), expected);
    }
}

// A cancel while several threads walk: the scan returns no tree within 100 ms of it and reports
// nothing more. Where mounts are allowed, bind mounts show one folder many times over, so that
// the walk is still far from done when the cancel comes.
TEST(DiskScannerTest, CancelDuringAParallelWalkReturnsNothingPromptly) {
    TempDir tmp;
    const std::string data = tmp / "data";
    for (int i = 0; i < 20; ++i) {
        for (int k = 0; k < 50; ++k) {
            writeFile(data + "/d" + std::to_string(i) + "/f" + std::to_string(k), "x");
        }
    }
    const std::string outcome = test::runAsUser(0, [&] {
        std::string root = data;
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
            // Each level shows the one below eight times: 1,000 files become 512,000.
            std::string below = data;
            for (int level = 0; level < 3; ++level) {
                const std::string here = tmp / ("m" + std::to_string(level));
                for (int copy = 0; copy < 8; ++copy) {
                    const std::string at = here + "/c" + std::to_string(copy);
                    test::makeDirs(at);
                    if (::mount(below.c_str(), at.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
                        return std::string("mount failed");
                    }
                }
                below = here;
            }
            root = below;
        }
        ScanCancellation token;
        std::chrono::steady_clock::time_point cancelledAt;
        int reports = 0;
        int reportsAfterCancel = 0;
        std::int64_t filesAtCancel = 0;
        auto fakeNow = std::chrono::steady_clock::time_point{};
        auto tree = DiskScanner::detail::scan(
            root, 1 << 20, token,
            [&](const ScanProgress& p) {
                ++reports;
                if (token.isCancelled()) {
                    ++reportsAfterCancel;
                    return;
                }
                filesAtCancel = p.files;
                cancelledAt = std::chrono::steady_clock::now();
                token.cancel();
            },
            {},
            [&] {
                fakeNow += std::chrono::seconds(1); // every reading is late enough for a report
                return fakeNow;
            },
            8);
        const auto elapsed = std::chrono::steady_clock::now() - cancelledAt;
        std::ostringstream out;
        out << (tree == nullptr) << ' ' << reports << ' ' << reportsAfterCancel << ' '
            << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << ' ' << filesAtCancel << ' '
            << (root != data);
        return out.str();
    });
    std::istringstream in(outcome);
    int noTree = 0, reports = 0, reportsAfterCancel = 0, mounted = 0;
    long long milliseconds = 0, filesAtCancel = 0;
    ASSERT_TRUE(in >> noTree >> reports >> reportsAfterCancel >> milliseconds >> filesAtCancel >> mounted) << outcome;
    std::cout << "[ cancel ] after " << filesAtCancel << " files, returned in " << milliseconds << " ms"
              << (mounted ? "" : " (no bind mounts: not permitted)") << '\n';
    EXPECT_TRUE(noTree);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reportsAfterCancel, 0);
    EXPECT_LT(milliseconds, 100);
    if (mounted) {
        EXPECT_LT(filesAtCancel, 512000); // the walk was still going
    }
}

} // namespace
} // namespace qnt
