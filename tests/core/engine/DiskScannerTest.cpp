#include "engine/DiskScanner.h"
#include "engine/FileSizeCalculator.h"

#include "FolderChain.h"
#include "ScanTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::alloc;
using test::bytes;
using test::deserialize;
using test::Facts;
using test::logical;
using test::lstatOf;
using test::ScanOutcome;
using test::serialize;
using test::TempDir;
using test::writeFile;

// Scans root as an unprivileged user, so that a folder with mode 000 is unreadable even when the
// suite runs as root.
ScanOutcome scanUnprivileged(const std::string& root, std::int64_t minFileSize) {
    std::string text = test::runUnprivileged([&] {
        ScanCancellation token;
        std::vector<ScanProgress> reports;
        auto tree = DiskScanner::scan(root, minFileSize, token, [&](const ScanProgress& p) { reports.push_back(p); });
        return serialize(tree, reports);
    });
    EXPECT_NE(text.rfind('\x01', 0), 0u) << "the unprivileged scan did not finish";
    return deserialize(text);
}

TEST(DiskScannerTest, RealTreeTotalsOfRootAndEveryFolder) {
    TempDir tmp;
    const std::string t = tmp.path();
    ASSERT_EQ(::chmod(t.c_str(), 0755), 0);

    writeFile(tmp / "exact.bin", bytes(300 * 1024));
    const std::int64_t threshold = alloc(tmp / "exact.bin");
    writeFile(tmp / "below.bin", bytes(300 * 1024 - 4096));
    ASSERT_LT(alloc(tmp / "below.bin"), threshold);
    writeFile(tmp / "small.txt", bytes(100));
    writeFile(tmp / "big.bin", bytes(1024 * 1024));
    const std::string badName = "bad\xff\xfe.bin";
    writeFile(tmp / badName, bytes(400 * 1024));
    ASSERT_EQ(::symlink((tmp / "big.bin").c_str(), (tmp / "link-to-big").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent/qnt-target", (tmp / "dangling").c_str()), 0);
    {
        int fd = ::open((tmp / "sparse.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
        ::close(fd);
    }
    writeFile(tmp / "hard/orig.bin", bytes(500 * 1024));
    ASSERT_EQ(::link((tmp / "hard/orig.bin").c_str(), (tmp / "hard/alias1").c_str()), 0);
    ASSERT_EQ(::link((tmp / "hard/orig.bin").c_str(), (tmp / "hard/alias2").c_str()), 0);
    writeFile(tmp / "locked/inner.bin", bytes(600 * 1024));
    ASSERT_EQ(::chmod((tmp / "locked").c_str(), 0), 0);
    test::makeDirs(tmp / "Tool.APP");
    ASSERT_LT(alloc(tmp / "sparse.img"), threshold);

    ScanOutcome o = scanUnprivileged(t, threshold);
    ASSERT_TRUE(o.hasTree);

    // The one report is the final one (far fewer than 1024 entries).
    ASSERT_EQ(o.reports.size(), 1u);
    const ScanProgress& last = o.reports[0];

    // A link's own blocks count like a small file's: none while its target fits in the inode, one
    // block once the target path is long (a long temporary folder makes it so).
    const std::int64_t folded =
        alloc(tmp / "small.txt") + alloc(tmp / "below.bin") + alloc(tmp / "link-to-big") + alloc(tmp / "dangling");
    const std::int64_t hardSize = alloc(tmp / "hard") + alloc(tmp / "hard/orig.bin");
    const std::int64_t rootSize = alloc(t) + folded + alloc(tmp / "big.bin") + alloc(tmp / "exact.bin") +
                                  alloc(tmp / badName) + alloc(tmp / "sparse.img") + hardSize + alloc(tmp / "locked") +
                                  alloc(tmp / "Tool.APP");

    const Facts& root = o.nodes[t];
    EXPECT_TRUE(root.isDirectory);
    EXPECT_EQ(root.size, rootSize);
    EXPECT_EQ(root.ownSize, alloc(t) + folded);
    EXPECT_EQ(root.smallFileBytes, folded);
    // small.txt, below.bin and the two links are folded; sparse.img takes fewer blocks than the
    // threshold, but its length reaches it.
    EXPECT_EQ(root.ownFileCount, 4);
    EXPECT_EQ(root.smallFileCount, 4);
    EXPECT_EQ(root.fileCount, 4 + 4 + 3);
    EXPECT_EQ(root.dirCount, 3);
    EXPECT_EQ(root.children, 7);
    EXPECT_EQ(root.logicalSize, logical(t) + logical(tmp / "small.txt") + logical(tmp / "below.bin"));
    EXPECT_FALSE(root.isUnreadable);

    const Facts& hard = o.nodes[tmp / "hard"];
    EXPECT_EQ(hard.size, hardSize);
    EXPECT_EQ(hard.fileCount, 3);
    EXPECT_EQ(hard.ownFileCount, 2);
    EXPECT_EQ(hard.smallFileCount, 2);
    EXPECT_EQ(hard.smallFileBytes, 0);
    EXPECT_EQ(hard.ownSize, alloc(tmp / "hard"));
    EXPECT_EQ(hard.children, 1);

    const Facts& locked = o.nodes[tmp / "locked"];
    EXPECT_TRUE(locked.isUnreadable);
    EXPECT_EQ(locked.children, 0);
    EXPECT_EQ(locked.size, alloc(tmp / "locked"));
    EXPECT_EQ(locked.fileCount, 0);

    const Facts& tool = o.nodes[tmp / "Tool.APP"];
    EXPECT_EQ(tool.size, alloc(tmp / "Tool.APP"));
    EXPECT_TRUE(tool.isPackage);
    EXPECT_FALSE(o.nodes[tmp / "hard"].isPackage);

    // Nodes: the threshold file and everything above in blocks or length; nothing below, no link.
    for (const std::string name : {"exact.bin", "big.bin", badName.c_str(), "sparse.img"}) {
        ASSERT_TRUE(o.nodes.contains(tmp / name)) << name;
        EXPECT_EQ(o.nodes[tmp / name].size, alloc(tmp / name)) << name;
        EXPECT_EQ(o.nodes[tmp / name].logicalSize, logical(tmp / name)) << name;
        EXPECT_EQ(o.nodes[tmp / name].fileCount, 1) << name;
    }
    const struct stat big = lstatOf(tmp / "big.bin");
    EXPECT_EQ(o.nodes[tmp / "big.bin"].mtimeSec, big.st_mtim.tv_sec);
    EXPECT_EQ(o.nodes[tmp / "big.bin"].mtimeNsec, big.st_mtim.tv_nsec);
    for (const std::string name : {"below.bin", "small.txt", "link-to-big", "dangling"}) {
        EXPECT_FALSE(o.nodes.contains(tmp / name)) << name;
    }
    EXPECT_EQ(o.nodes.size(), 1u + 3 + 4 + 1); // root, three folders, four files, one link name in hard/
    // Each node knows the file or folder it shows, for a deletion to take only that one.
    for (const auto& [path, facts] : o.nodes) {
        const struct stat st = lstatOf(path);
        EXPECT_EQ(facts.device, static_cast<std::uint64_t>(st.st_dev)) << path;
        EXPECT_EQ(facts.inode, static_cast<std::uint64_t>(st.st_ino)) << path;
    }

    EXPECT_EQ(last.files, root.fileCount);
    EXPECT_EQ(last.bytes, root.size);
    EXPECT_EQ(last.dirs, 4);
    EXPECT_EQ(last.errors, 1);
    EXPECT_TRUE(last.finishedAt.has_value());
    EXPECT_EQ(last.currentPath, t);
}

// Folders another user may not list or not enter: one node each, marked as unread, counted once
// among the folders skipped, never a second time.
TEST(DiskScannerTest, FoldersWithoutPermissionAsAnotherUser) {
    struct Row {
        mode_t mode;
        bool unreadable;     // not listed
        bool unenterable;    // listed, its entries not examined
        std::int64_t errors; // the folder itself, or each of its two entries that cannot be examined
    };
    // As root the folder stays root's and the scan runs as another account, so 0700 is another
    // user's private folder; as any other account the folder is its own, and only the rows whose
    // owner bits shut it out hold.
    const bool asRoot = ::getuid() == 0;
    for (const Row row : {Row{0000, true, false, 1}, Row{0311, true, false, 1}, Row{0300, true, false, 1},
                          Row{0700, true, false, 1}, Row{0644, false, true, 2}}) {
        SCOPED_TRACE(row.mode);
        if (!asRoot && row.mode == 0700) {
            continue;
        }
        TempDir tmp;
        ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
        writeFile(tmp / "shut/a.bin", bytes(8192));
        test::makeDirs(tmp / "shut/sub");
        writeFile(tmp / "open/b.bin", bytes(8192));
        ASSERT_EQ(::chmod((tmp / "shut").c_str(), row.mode), 0);
        ScanOutcome o = scanUnprivileged(tmp.path(), 1);
        ASSERT_TRUE(o.hasTree);
        ASSERT_EQ(o.nodes.size(), 4u);
        const Facts& shut = o.nodes[tmp / "shut"];
        EXPECT_EQ(shut.isUnreadable, row.unreadable);
        EXPECT_EQ(shut.isUnenterable, row.unenterable);
        EXPECT_TRUE(shut.holdsUnreadContent);
        EXPECT_TRUE(o.nodes[tmp.path()].holdsUnreadContent);
        EXPECT_FALSE(o.nodes[tmp / "open"].holdsUnreadContent);
        EXPECT_EQ(shut.children, 0);
        EXPECT_EQ(shut.fileCount, 0);
        EXPECT_EQ(shut.size, alloc(tmp / "shut"));
        EXPECT_EQ(o.nodes[tmp.path()].size,
                  alloc(tmp.path()) + alloc(tmp / "shut") + alloc(tmp / "open") + alloc(tmp / "open/b.bin"));
        ASSERT_EQ(o.reports.size(), 1u);
        EXPECT_EQ(o.reports[0].dirs, 3);
        EXPECT_EQ(o.reports[0].errors, row.errors);
        EXPECT_EQ(o.reports[0].unreadableDirs, 1);
    }
    if (!asRoot) {
        GTEST_SKIP() << "another account's private folder (mode 0700) needs root to scan it as another account";
    }
}

TEST(DiskScannerTest, RootsThatGiveNoTreeAndNoReport) {
    TempDir tmp;
    writeFile(tmp / "file.txt", "x");
    test::makeDirs(tmp / "folder/inner");
    ASSERT_EQ(::symlink((tmp / "folder").c_str(), (tmp / "link-to-folder").c_str()), 0);
    struct Row {
        std::string root;
        std::set<std::string> skipped;
    };
    const std::vector<Row> rows{
        {tmp / "missing", {}},
        {tmp / "file.txt", {}},
        {tmp / "link-to-folder", {}},       // the link is reported, never followed
        {tmp / "folder", {tmp / "folder"}}, // the root itself is skipped
        {"", {}},
    };
    for (const auto& row : rows) {
        ScanCancellation token;
        int reports = 0;
        auto tree = DiskScanner::detail::scan(
            row.root, 0, token, [&](const ScanProgress&) { ++reports; }, row.skipped,
            [] { return std::chrono::steady_clock::now(); }, 1);
        EXPECT_EQ(tree, nullptr) << row.root;
        EXPECT_EQ(reports, 0) << row.root;
    }
}

TEST(DiskScannerTest, SkipSetMatchesWholePathsOnly) {
    TempDir tmp;
    writeFile(tmp / "Volumes/disk/a.bin", bytes(5000));
    writeFile(tmp / "VolumesX/b.bin", bytes(5000));
    writeFile(tmp / "keep/Volumes/c.bin", bytes(5000));
    ScanCancellation token;
    ScanProgress last;
    auto tree = DiskScanner::detail::scan(
        tmp.path(), 1, token, [&](const ScanProgress& p) { last = p; }, {tmp / "Volumes"},
        [] { return std::chrono::steady_clock::now(); }, 1);
    ASSERT_NE(tree, nullptr);
    std::vector<std::string> files;
    for (const auto& f : tree->collectFiles(0)) {
        files.push_back(f->path());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{tmp / "VolumesX/b.bin", tmp / "keep/Volumes/c.bin"}));
    EXPECT_EQ(last.dirs, 4); // root, VolumesX, keep, keep/Volumes
    EXPECT_EQ(tree->dirCount, 3);
    EXPECT_EQ(last.files, 2);

    const auto& platform = DiskScanner::skippedPaths();
    for (const char* p : {"/proc", "/sys", "/dev", "/Volumes", "/System/Volumes", "/private/var/vm", "/.Spotlight-V100",
                          "/.fseventsd", "/.Trashes", "/Library/Developer/CoreSimulator/Volumes"}) {
        EXPECT_TRUE(platform.contains(p)) << p;
    }
}

TEST(DiskScannerTest, RootIsNamedByItsStandardPath) {
    TempDir tmp;
    writeFile(tmp / "folder/a.txt", "x");
    ScanCancellation token;
    auto tree = DiskScanner::scan(tmp / "folder/../folder/./", 1, token, [](const ScanProgress&) {});
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->name, tmp / "folder");
    EXPECT_EQ(tree->children.at(0)->path(), tmp / "folder/a.txt");
}

// The disk root gives child names without a doubled slash.
TEST(DiskScannerTest, DiskRootNamesItsChildrenPlainly) {
    std::set<std::string> skipped;
    DIR* d = ::opendir("/");
    ASSERT_NE(d, nullptr);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "etc") {
            skipped.insert("/" + name);
        }
    }
    ::closedir(d);
    ScanCancellation token;
    auto tree = DiskScanner::detail::scan(
        "/", 1 << 30, token, [](const ScanProgress&) {}, skipped, [] { return std::chrono::steady_clock::now(); }, 1);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->name, "/");
    ASSERT_EQ(tree->children.size(), 1u);
    EXPECT_EQ(tree->children[0]->name, "etc");
    EXPECT_EQ(tree->children[0]->path(), "/etc");
}

// Deep folders are still found whole, past the depth where the walk stops holding folders open.
TEST(DiskScannerTest, DeepChainIsWalkedToTheBottom) {
    TempDir tmp;
    std::string relative;
    for (int i = 0; i < 300; ++i) {
        relative += (i ? "/d" : "d") + std::to_string(i % 10);
    }
    writeFile(tmp / (relative + "/bottom.bin"), bytes(20000));
    writeFile(tmp / (relative + "/tiny"), "x");
    ScanCancellation token;
    auto tree = DiskScanner::scan(tmp.path(), 8192, token, [](const ScanProgress&) {});
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->dirCount, 300);
    EXPECT_EQ(tree->fileCount, 2);
    auto files = tree->collectFiles(0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->path(), tmp / (relative + "/bottom.bin"));
}

// A folder with `count` small files: 1 + count + 1 entries (the folder's post-order visit counts).
class ThrottleTest : public ::testing::Test {
protected:
    TempDir tmp;
    void makeFiles(int count) {
        for (int i = 0; i < count; ++i) {
            writeFile(tmp / ("f" + std::to_string(i)), "x");
        }
    }
    struct Run {
        FileNode::Ptr tree;
        std::vector<ScanProgress> reports;
        int clockReads = 0;
    };
    // The clock moves on by `step` at every reading.
    Run scan(std::chrono::milliseconds step, ScanCancellation& token, bool cancelInReport = false) {
        Run run;
        auto now = std::chrono::steady_clock::time_point{};
        run.tree = DiskScanner::detail::scan(
            tmp.path(), 1 << 20, token,
            [&](const ScanProgress& p) {
                run.reports.push_back(p);
                if (cancelInReport) {
                    token.cancel();
                }
            },
            {},
            [&] {
                ++run.clockReads;
                now += step;
                return now;
            },
            1);
        return run;
    }
};

TEST_F(ThrottleTest, ReportsAtMostEveryInterval) {
    makeFiles(5000); // 5002 entries: the clock is read at the start and at entries 1024 ... 4096
    ScanCancellation token;
    struct Row {
        int stepMs;
        std::size_t intermediate;
    };
    for (const Row row : {Row{100, 2}, Row{180, 4}, Row{10, 0}}) {
        Run run = scan(std::chrono::milliseconds(row.stepMs), token);
        SCOPED_TRACE(row.stepMs);
        ASSERT_NE(run.tree, nullptr);
        EXPECT_EQ(run.clockReads, 5);
        ASSERT_EQ(run.reports.size(), row.intermediate + 1);
        for (std::size_t i = 0; i < row.intermediate; ++i) {
            EXPECT_FALSE(run.reports[i].finishedAt.has_value());
            EXPECT_EQ(run.reports[i].currentPath, tmp.path());
            EXPECT_LE(run.reports[i].files, 5000);
            if (i > 0) {
                EXPECT_GE(run.reports[i].files, run.reports[i - 1].files + 1024);
            }
        }
        const ScanProgress& last = run.reports.back();
        EXPECT_TRUE(last.finishedAt.has_value());
        EXPECT_EQ(last.files, 5000);
        EXPECT_EQ(last.bytes, run.tree->size);
        EXPECT_EQ(last.dirs, 1);
    }
}

TEST_F(ThrottleTest, SmallWalkNeverReportsEarlyNorSeesCancellation) {
    makeFiles(1021); // 1023 entries
    ScanCancellation token;
    token.cancel();
    Run run = scan(std::chrono::seconds(10), token);
    ASSERT_NE(run.tree, nullptr);
    EXPECT_EQ(run.clockReads, 1);
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].files, 1021);
}

TEST_F(ThrottleTest, CancellationDropsTheTreeWithoutFinalReport) {
    makeFiles(1100);
    {
        ScanCancellation token;
        token.cancel();
        Run run = scan(std::chrono::seconds(1), token);
        EXPECT_EQ(run.tree, nullptr);
        EXPECT_TRUE(run.reports.empty());
    }
    makeFiles(3000);
    {
        ScanCancellation token;
        Run run = scan(std::chrono::seconds(1), token, /*cancelInReport=*/true);
        EXPECT_EQ(run.tree, nullptr);
        ASSERT_EQ(run.reports.size(), 1u); // the report that cancelled, and nothing after it
        EXPECT_FALSE(run.reports[0].finishedAt.has_value());
    }
}

// Far below the path-length limit, every folder is still walked whole, links' own blocks count,
// and a file with two names counts once: the scanner and the measurer both give what du gives,
// on one thread and on several.
TEST(DiskScannerTest, ChainDeeperThanThePathLimitAndLinkBlocksGiveDuTotals) {
    TempDir tmp;
    const std::string root = tmp / "chain";
    test::makeDirs(root);
    constexpr int kDepth = 20000;
    test::FolderChain chain(root, kDepth, 1000);
    // A second tree: links with long targets, one of them with a second hard link.
    const std::string links = tmp / "links";
    test::makeDirs(links + "/sub");
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(::symlink(std::string(100 + i * 300, 'x').c_str(), (links + "/l" + std::to_string(i)).c_str()), 0);
    }
    ASSERT_EQ(::linkat(AT_FDCWD, (links + "/l4").c_str(), AT_FDCWD, (links + "/sub/again").c_str(), 0), 0);
    ASSERT_GT(alloc(links + "/l4"), 0) << "a long link target takes a block of its own";
    // A third: files with exactly two names, in two folders, one large enough to be a node.
    const std::string pairs = tmp / "pairs";
    writeFile(pairs + "/a/big.bin", bytes(1500 * 1024));
    writeFile(pairs + "/a/small.bin", bytes(5000));
    test::makeDirs(pairs + "/b");
    for (const char* name : {"big.bin", "small.bin"}) {
        ASSERT_EQ(::link((pairs + "/a/" + name).c_str(), (pairs + "/b/" + name).c_str()), 0);
    }

    for (const std::string& path : {root, links, pairs}) {
        SCOPED_TRACE(path);
        const std::int64_t du = test::duBytes(path);
        for (unsigned threads : {1u, 8u}) {
            ScanCancellation token;
            auto tree = DiskScanner::detail::scan(
                path, 1 << 20, token, [](const ScanProgress&) {}, {}, [] { return std::chrono::steady_clock::now(); },
                threads);
            ASSERT_NE(tree, nullptr);
            EXPECT_EQ(tree->size, du) << threads << " threads";
            if (path == root) {
                EXPECT_EQ(tree->dirCount, kDepth) << threads << " threads";
                EXPECT_EQ(tree->fileCount, 2 * kDepth / 1000) << threads << " threads";
            }
            if (path == pairs) {
                EXPECT_EQ(tree->fileCount, 4) << threads << " threads";
                EXPECT_EQ(tree->collectFiles(0).size(), 1u) << threads << " threads";
            }
        }
        const FileSizeResult measured = FileSizeCalculator::measure(path);
        EXPECT_EQ(measured.bytes, du);
        EXPECT_EQ(measured.errors, 0);
        if (path == root) {
            EXPECT_EQ(measured.dirs, kDepth + 1);
        }
    }
}

} // namespace
} // namespace qnt
