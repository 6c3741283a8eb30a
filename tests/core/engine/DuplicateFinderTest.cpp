#include "engine/DuplicateFinder.h"

#include "DuplicateFinderTestSupport.h"
#include "NodeChain.h"
#include "PeakMemory.h"
#include "TestSupport.h"
#include "platform/FileDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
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
    test::writeFile(dir / "short/b", content(1000, 19) + "x"); // same blocks, not the same length: never opened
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

    // 21 files; all but "lonely" and the two of short have another of their length. The first
    // 64 KiB match for tail (2), triple (3), pair (2), empty (2), links (2) and links2 (3): D = 14.
    const auto b = run.boundaries();
    ASSERT_EQ(b.size(), 4u);
    expectReport(b[0], Phase::collecting, 0, 21, 0);
    expectReport(b[1], Phase::hashing, 3, 21, 0);
    expectReport(b[2], Phase::hashing, 21, 35, 0);
    const std::int64_t fullyHashed = 2 * 200'000 + 3 * 300'000 + 2 * 100'000 + 2 * 80'000 + 3 * 50'000;
    expectReport(b[3], Phase::done, 21, 35, fullyHashed);
    if (elapsed < std::chrono::milliseconds(150)) {
        EXPECT_EQ(b.size(), run.reports.size()) << "no throttled report within the first 0.15 s";
    }
}

// Files that hold the same bytes take blocks as the file system gives them: copies are told by
// their length and content alone, and a group frees the blocks its other files really take.
TEST(DuplicateFinder, ComparesLengthsAndContentWhateverBlocksTheFilesTake) {
    // 64 KiB of data, a hole's worth of zeros (whole blocks), then data again.
    const std::string head = content(65'536, 30);
    const std::string tail = content(37'856, 31);
    const std::string holed = head + std::string(196'608, '\0') + tail;
    const std::string plain = content(100'000, 32);

    // Writes the bytes with the zeros after head left as a hole.
    const auto writeSparse = [&](const std::string& path, const std::string& bytes) {
        test::writeFile(path, bytes.substr(0, head.size()));
        const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_GE(fd.get(), 0);
        const std::size_t tailAt = head.size() + 196'608;
        ASSERT_EQ(::pwrite(fd.get(), bytes.data() + tailAt, bytes.size() - tailAt, static_cast<off_t>(tailAt)),
                  static_cast<ssize_t>(bytes.size() - tailAt));
    };
    // Writes the bytes and keeps 1 MiB of blocks past their end.
    const auto writeKeptBlocks = [](const std::string& path, const std::string& bytes) {
        test::writeFile(path, bytes);
        const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_GE(fd.get(), 0);
        if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, 1 << 20) != 0) {
            GTEST_SKIP() << "the file system keeps no blocks past a file's end: " << std::strerror(errno);
        }
    };
    const auto writePlain = [](const std::string& path, const std::string& bytes) { test::writeFile(path, bytes); };
    using Writer = std::function<void(const std::string&, const std::string&)>;
    const std::string startsAlike = content(65'536, 33);

    struct File {
        const char* name;
        Writer write;
        std::string bytes;
    };
    struct Case {
        const char* label;
        std::vector<File> files; // modified a day apart, in this order
        std::int64_t minSize;
        std::int64_t collected;  // N
        std::int64_t candidates; // C: files that have another of their length
        std::int64_t readWhole;  // D: files that share their first 64 KiB and length with another
        bool grouped;            // the first two files make one group
    };
    const Case cases[] = {
        {"a sparse copy of a file with a hole",
         {{"sparse", writeSparse, holed}, {"dense", writePlain, holed}},
         0,
         2,
         2,
         2,
         true},
        {"a sparse copy whose blocks stay under the minimum its length reaches",
         {{"dense", writePlain, holed}, {"sparse", writeSparse, holed}},
         static_cast<std::int64_t>(holed.size()),
         2,
         2,
         2,
         true},
        {"same length, other bytes, other blocks",
         {{"sparse", writeSparse, holed}, {"other", writePlain, content(holed.size(), 34)}},
         0,
         2,
         2,
         0,
         false},
        {"same blocks, lengths one byte apart, never opened",
         {{"short", writePlain, content(1000, 35)}, {"longer", writePlain, content(1000, 35) + "x"}},
         0,
         2,
         0,
         0,
         false},
        {"lengths that start alike are never read whole",
         {{"x1", writePlain, startsAlike + content(100'000, 36)},
          {"y1", writePlain, startsAlike + content(120'000, 37)},
          {"x2", writePlain, content(65'536, 38) + content(100'000, 36)},
          {"y2", writePlain, content(65'536, 39) + content(120'000, 37)}},
         0,
         4,
         4,
         0,
         false},
        // Last: a file system that keeps no blocks past a file's end skips the rest of the table.
        {"a copy that keeps blocks past its end",
         {{"plain", writePlain, plain}, {"kept", writeKeptBlocks, plain}},
         0,
         2,
         2,
         2,
         true},
        {"blocks past the end reach the minimum, the length does not",
         {{"plain", writePlain, plain}, {"kept", writeKeptBlocks, plain}},
         500'000,
         0,
         0,
         0,
         false},
    };
    // One case; a failed assertion ends that case only.
    const auto check = [&](const Case& c) {
        test::TempDir dir;
        std::int64_t day = 1'600'000'000;
        for (const auto& file : c.files) {
            file.write(dir / file.name, file.bytes);
            if (testing::Test::IsSkipped()) {
                return;
            }
            setModified(dir / file.name, day += 86'400);
        }
        const std::string first = dir / c.files[0].name;
        const std::string second = dir / c.files[1].name;
        if (c.files[0].bytes == c.files[1].bytes) {
            ASSERT_NE(allocated(first), allocated(second)) << "the fixture needs copies of unequal allocation";
        }

        const auto root = treeOf(dir.path());
        const FinderRun run = runFinder(root, c.minSize);
        const auto b = run.boundaries();
        ASSERT_GE(b.size(), 3u);
        expectReport(b[0], Phase::collecting, 0, c.collected, 0);
        expectReport(b[1], Phase::hashing, c.collected - c.candidates, std::max<std::int64_t>(1, c.collected), 0);
        EXPECT_EQ(b.back().total, c.readWhole > 0 ? c.collected + c.readWhole : std::max<std::int64_t>(1, c.collected));
        if (!c.grouped) {
            EXPECT_TRUE(run.groups.empty());
            return;
        }
        ASSERT_EQ(run.groups.size(), 1u);
        const auto& group = run.groups[0];
        EXPECT_EQ(group.id, sha256Hex(c.files[0].bytes));
        EXPECT_EQ(pathsOf(group), (std::vector<std::string>{first, second}));
        EXPECT_EQ(group.size, allocated(first));
        EXPECT_EQ(group.length(), static_cast<std::int64_t>(c.files[0].bytes.size()));
        EXPECT_EQ(group.wastedBytes(), allocated(second)) << "the blocks the copy takes, not those of the first";
        EXPECT_EQ(b.back().bytesRead, 2 * static_cast<std::int64_t>(c.files[0].bytes.size()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        check(c);
        if (testing::Test::IsSkipped()) {
            return;
        }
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

// Beside a pair of copies lies a chain of 20,000 folders holding nothing to compare: a path kept
// for each of its folders would take 800 MB.
TEST(DuplicateFinder, ADeepChainTakesMemoryInProportionToIt) {
    test::TempDir dir;
    test::writeFile(dir / "a", content(90'000, 13));
    test::writeFile(dir / "b", content(90'000, 13));
    const FileNode::Ptr root = treeOf(dir.path());
    const FileNode::Ptr chain = test::nodeChain("d", 20000);
    root->append(chain);
    root->finalizeTree();
    test::PeakMemory peak;
    const FinderRun run = runFinder(root, 0);
    ASSERT_EQ(run.groups.size(), 1u);
    EXPECT_EQ(run.groups.front().files.size(), 2u);
    if (peak.available()) {
        EXPECT_LT(peak.growthMB(), 64);
    }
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

// Allocated sizes rank the groups (copies of one length may take unequal blocks); dates and
// paths order the files.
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

    const FinderRun run = runFinder(root, 0);
    ASSERT_EQ(run.groups.size(), 2u);
    // The big content's copies take 10, 5 and 10 MB: the group's size is that of its first
    // (undated) file, and it frees the blocks of the other two.
    EXPECT_EQ(pathsOf(run.groups[0]), (std::vector<std::string>{dir / "a/x", dir / "c/x", dir / "b/x"}));
    EXPECT_EQ(run.groups[0].size, 10'000'000);
    EXPECT_EQ(run.groups[0].wastedBytes(), 15'000'000);
    EXPECT_EQ(pathsOf(run.groups[1]), (std::vector<std::string>{dir / "s1", dir / "s2", dir / "s3"}));

    // A group of three copies of one size against a group of two of another.
    struct Order {
        const char* label;
        std::int64_t threeOf;
        std::int64_t twoOf;
        bool threeFirst;
    };
    const Order orders[] = {
        {"equal waste: 2 × 10 MB before 3 × 5 MB", 5'000'000, 10'000'000, false},
        {"what they waste, not what they hold: 3 × 60 KB before 2 × 100 KB", 60'000, 100'000, true},
    };
    for (const Order& o : orders) {
        SCOPED_TRACE(o.label);
        const auto two = FileNode::makeDirectory(dir.path());
        two->append(FileNode::makeFile("s1", o.threeOf, 1000, std::nullopt));
        two->append(FileNode::makeFile("s2", o.threeOf, 1000, std::nullopt));
        two->append(FileNode::makeFile("s3", o.threeOf, 1000, std::nullopt));
        auto a = FileNode::makeDirectory("a");
        auto b = FileNode::makeDirectory("b");
        two->append(a);
        two->append(b);
        a->append(FileNode::makeFile("x", o.twoOf, 1000, std::nullopt));
        b->append(FileNode::makeFile("x", o.twoOf, 1000, std::nullopt));
        const FinderRun run = runFinder(two, 0);
        ASSERT_EQ(run.groups.size(), 2u);
        EXPECT_EQ(run.groups[0].size, o.threeFirst ? o.threeOf : o.twoOf);
        EXPECT_EQ(run.groups[0].files.size(), o.threeFirst ? 3u : 2u);
        EXPECT_GE(run.groups[0].wastedBytes(), run.groups[1].wastedBytes());
    }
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

TEST(DuplicateFinder, PhaseRawValuesRoundTrip) {
    for (Phase phase : {Phase::collecting, Phase::hashing, Phase::done}) {
        EXPECT_EQ(DuplicateProgress::phaseFromRawValue(DuplicateProgress::rawValue(phase)), phase);
    }
    EXPECT_EQ(DuplicateProgress::phaseFromRawValue("Done"), std::nullopt);
}
