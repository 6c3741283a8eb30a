#include "engine/FileSizeCalculator.h"

#include "TestSupport.h"
#include "platform/Process.h"

#include "../platform/TrashMounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt {
namespace {

using test::TempDir;
using test::writeFile;

std::int64_t allocated(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

// A file of the given length with only its last byte written: a hole before it.
void writeSparse(const std::string& path, off_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "x", 1, length - 1), 1);
    ::close(fd);
}

std::string serialize(const FileSizeResult& r) {
    std::ostringstream out;
    out << r.bytes << ' ' << r.files << ' ' << r.dirs << ' ' << r.errors;
    return out.str();
}

TEST(FileSizeCalculatorTest, MissingPathGivesZeros) {
    TempDir dir;
    EXPECT_EQ(FileSizeCalculator::measure(dir / "absent"), FileSizeResult{});
    ::symlink((dir / "absent").c_str(), (dir / "dangling").c_str());
    EXPECT_EQ(FileSizeCalculator::measure(dir / "dangling"), FileSizeResult{});
}

TEST(FileSizeCalculatorTest, SingleFileCountsItsBlocksNotItsLength) {
    TempDir dir;
    writeSparse(dir / "sparse.bin", 64 << 20);
    const FileSizeResult result = FileSizeCalculator::measure(dir / "sparse.bin");
    EXPECT_EQ(result, (FileSizeResult{allocated(dir / "sparse.bin"), 1, 0, 0, {}}));
    EXPECT_LT(result.bytes, 64 << 20);
}

TEST(FileSizeCalculatorTest, EmptyFolderCountsItsOwnEntry) {
    TempDir dir;
    test::makeDirs(dir / "empty");
    EXPECT_EQ(FileSizeCalculator::measure(dir / "empty"), (FileSizeResult{allocated(dir / "empty"), 0, 1, 0, {}}));
}

TEST(FileSizeCalculatorTest, HardLinksCountOnceAndEveryNameAsAFile) {
    TempDir dir;
    writeFile(dir / "tree/a.bin", std::string(100000, 'a'));
    ASSERT_EQ(::link((dir / "tree/a.bin").c_str(), (dir / "tree/b.bin").c_str()), 0);
    // The file is told apart for sums over several items: two names here, of its two links.
    struct stat a {};
    ASSERT_EQ(::lstat((dir / "tree/a.bin").c_str(), &a), 0);
    const LinkedFile linked{FileIdentity::of(a), allocated(dir / "tree/a.bin"), 2, 2};
    EXPECT_EQ(FileSizeCalculator::measure(dir / "tree"),
              (FileSizeResult{allocated(dir / "tree") + allocated(dir / "tree/a.bin"), 2, 1, 0, {linked}}));
    // Measured alone, a name holds one of them.
    EXPECT_EQ(FileSizeCalculator::measure(dir / "tree/b.bin").linked,
              (std::vector<LinkedFile>{{FileIdentity::of(a), allocated(dir / "tree/a.bin"), 2, 1}}));
}

TEST(FileSizeCalculatorTest, LinksAreNeverFollowed) {
    TempDir dir;
    writeFile(dir / "outside/big.bin", std::string(1 << 20, 'b'));
    test::makeDirs(dir / "tree");
    ASSERT_EQ(::symlink((dir / "outside/big.bin").c_str(), (dir / "tree/link").c_str()), 0);
    // The link's own blocks (none for a short target kept in the inode) count, not the target's.
    EXPECT_EQ(FileSizeCalculator::measure(dir / "tree"),
              (FileSizeResult{allocated(dir / "tree") + allocated(dir / "tree/link"), 1, 1, 0, {}}));

    // A link to a folder is a folder when asked, but the walk reports only the link itself.
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "folder-link").c_str()), 0);
    EXPECT_EQ(FileSizeCalculator::measure(dir / "folder-link"),
              (FileSizeResult{allocated(dir / "folder-link"), 1, 0, 0, {}}));
}

TEST(FileSizeCalculatorTest, UnreadableFolderCountsOnlyAsAnError) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    writeFile(dir / "tree/readable.bin", std::string(5000, 'r'));
    writeFile(dir / "tree/locked/hidden.bin", std::string(50000, 'h'));
    ::chmod((dir / "tree").c_str(), 0755);
    ASSERT_EQ(::chmod((dir / "tree/locked").c_str(), 0), 0);

    const std::string tree = dir / "tree";
    const std::string locked = dir / "tree/locked";
    const FileSizeResult expected{allocated(tree) + allocated(dir / "tree/readable.bin"), 1, 1, 1, {}};
    EXPECT_EQ(test::runUnprivileged([&] { return serialize(FileSizeCalculator::measure(tree)); }), serialize(expected));
    // The measured folder itself unreadable: nothing but the error.
    EXPECT_EQ(test::runUnprivileged([&] { return serialize(FileSizeCalculator::measure(locked)); }),
              serialize(FileSizeResult{0, 0, 0, 1, {}}));
}

TEST(FileSizeCalculatorTest, AgreesWithDuOnHardLinksAndSparseFiles) {
    TempDir dir;
    const std::string root = dir / "tree";
    writeFile(root + "/docs/report.txt", std::string(12345, 'r'));
    writeFile(root + "/docs/deep/er/notes.md", std::string(700, 'n'));
    writeFile(root + "/media/clip.bin", std::string(3 << 20, 'c'));
    writeFile(root + "/empty.txt", "");
    test::makeDirs(root + "/empty-folder");
    writeSparse(root + "/media/disk.img", 256 << 20);
    // Three names of one file, in different folders, and a link pair whose one name is outside.
    ASSERT_EQ(::link((root + "/media/clip.bin").c_str(), (root + "/docs/clip-again.bin").c_str()), 0);
    ASSERT_EQ(::link((root + "/media/clip.bin").c_str(), (root + "/docs/deep/clip-third.bin").c_str()), 0);
    writeFile(dir / "outside.bin", std::string(40000, 'o'));
    ASSERT_EQ(::link((dir / "outside.bin").c_str(), (root + "/shared.bin").c_str()), 0);

    const FileSizeResult result = FileSizeCalculator::measure(root);
    EXPECT_EQ(result.bytes, test::duBytes(root));
    EXPECT_EQ(result.files, 8);
    EXPECT_EQ(result.dirs, 6);
    EXPECT_EQ(result.errors, 0);
}

// A folder measured again in the shape of a tree that shows some of it: each shown folder gets
// what lies in it directly, each shown file its blocks, whatever else is there goes to the
// nearest shown folder above it, and what is gone is not found.
TEST(FileSizeCalculatorTest, MeasuredInTheShapeOfATree) {
    TempDir dir;
    const std::string root = dir / "tree";
    writeFile(root + "/big.bin", std::string(300000, 'b'));
    writeFile(root + "/small.txt", std::string(100, 's'));
    writeFile(root + "/sub/inner.bin", std::string(200000, 'i'));
    writeFile(root + "/sub/unshown/deep.txt", std::string(5000, 'd'));
    ASSERT_EQ(::link((root + "/sub/inner.bin").c_str(), (root + "/again.bin").c_str()), 0);

    const ShownShape shape{{{0, ""}, {0, "sub"}, {0, "gone"}}, {{0, "big.bin"}, {1, "inner.bin"}, {0, "gone.bin"}}};
    const ShownSizes sizes = FileSizeCalculator::measureShown(root, shape);
    ASSERT_EQ(sizes.folders.size(), 3u);
    ASSERT_EQ(sizes.files.size(), 3u);
    // The root lists again.bin before the walk reaches sub/inner.bin, or after: the file's blocks
    // count once, in one of the two places.
    const std::int64_t inner = allocated(root + "/sub/inner.bin");
    const ShownSizes::Folder& top = sizes.folders[0];
    const ShownSizes::Folder& sub = sizes.folders[1];
    EXPECT_TRUE(top.found);
    EXPECT_TRUE(sub.found);
    EXPECT_FALSE(sizes.folders[2].found);
    EXPECT_EQ(top.ownFiles, 2); // small.txt and again.bin
    EXPECT_EQ(sub.ownFiles, 1); // deep.txt, in a folder the tree does not show
    EXPECT_TRUE(sizes.files[0].found);
    EXPECT_EQ(sizes.files[0].bytes, allocated(root + "/big.bin"));
    EXPECT_TRUE(sizes.files[1].found);
    EXPECT_FALSE(sizes.files[2].found);
    EXPECT_EQ(top.ownBytes + sub.ownBytes + sizes.files[0].bytes + sizes.files[1].bytes, test::duBytes(root));
    EXPECT_EQ(sub.ownBytes - sub.smallFileBytes, allocated(root + "/sub") + allocated(root + "/sub/unshown"));
    EXPECT_EQ(top.smallFileBytes + sub.smallFileBytes + sizes.files[1].bytes,
              allocated(root + "/small.txt") + inner + allocated(root + "/sub/unshown/deep.txt"));
}

// A folder measured again after a deletion stopped at mounts that landed inside it meanwhile: the
// measure stays on the folder's own mount, as the removal did. A memory file system, a folder of
// one bound there, and a folder of the same file system bound there add none of their files; the
// places they are attached at are still found. du -x agrees, but for the binds of the same file
// system, which it enters. One of those lands three levels down, where the walk has no path of its
// own to look at it by.
TEST(FileSizeCalculatorTest, MeasuredAgainOnTheFoldersOwnMount) {
    TempDir dir;
    const std::string root = dir / "tree";
    writeFile(root + "/own.bin", std::string(300000, 'o'));
    for (const char* landing : {"/memory", "/memory-bind", "/same-bind", "/nested/in/farther-bind"}) {
        test::makeDirs(root + landing);
    }
    const std::string elsewhere = dir / "elsewhere";
    const std::string farther = dir / "farther";
    const std::string memorySource = dir / "memory-source";
    test::makeDirs(memorySource);
    std::optional<test::MemoryMount> memory;
    std::optional<test::MemoryMount> sourceMemory;
    std::optional<test::BindMount> memoryBind;
    std::optional<test::BindMount> sameBind;
    std::optional<test::BindMount> nestedBind;
    memory.emplace(root + "/memory", "size=8m");
    if (!memory->ok()) {
        GTEST_SKIP() << memory->reason();
    }
    sourceMemory.emplace(memorySource, "size=8m");
    ASSERT_TRUE(sourceMemory->ok()) << sourceMemory->reason();
    for (int i = 0; i < 50; ++i) {
        const std::string name = "/f" + std::to_string(i) + ".bin";
        writeFile(root + "/memory" + name, std::string(20000, 'm'));
        writeFile(memorySource + "/folder" + name, std::string(20000, 'n'));
        writeFile(elsewhere + name, std::string(20000, 's'));
        writeFile(farther + name, std::string(20000, 't'));
    }
    memoryBind.emplace(memorySource + "/folder", root + "/memory-bind");
    sameBind.emplace(elsewhere, root + "/same-bind");
    nestedBind.emplace(farther, root + "/nested/in/farther-bind");
    ASSERT_TRUE(memoryBind->ok() && sameBind->ok() && nestedBind->ok())
        << memoryBind->reason() << sameBind->reason() << nestedBind->reason();

    const ShownShape shape{
        {{0, ""}, {0, "memory"}, {0, "memory-bind"}, {0, "same-bind"}, {0, "nested"}, {4, "in"}, {5, "farther-bind"}},
        {{0, "own.bin"}}};
    const ShownSizes sizes = FileSizeCalculator::measureShown(root, shape);
    std::int64_t bytes = sizes.files[0].bytes;
    std::int64_t files = sizes.files[0].found ? 1 : 0;
    for (const ShownSizes::Folder& folder : sizes.folders) {
        EXPECT_TRUE(folder.found);
        bytes += folder.ownBytes;
        files += folder.ownFiles;
    }
    EXPECT_EQ(files, 1);
    const auto duOneFileSystem = [](const std::string& path) {
        const ProcessResult du = Process::run({"du", "-sx", "--block-size=1", "--", path});
        return std::strtoll(du.output.c_str(), nullptr, 10);
    };
    EXPECT_EQ(bytes, duOneFileSystem(root) - duOneFileSystem(root + "/same-bind") -
                         duOneFileSystem(root + "/nested/in/farther-bind"));
    EXPECT_EQ(bytes, allocated(root) + allocated(root + "/own.bin") + allocated(root + "/nested") +
                         allocated(root + "/nested/in"));
}

} // namespace
} // namespace qnt
