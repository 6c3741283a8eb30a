// Items below a folder chain deeper than a path the kernel takes in one call: reached, examined
// and read by their whole path, with no link followed past the part the kernel takes itself.

#include "platform/PathReach.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/ParentFolder.h"

#include "FolderChain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

constexpr int kDepth = 2100; // "/d" a level: past PATH_MAX whatever the temporary folder

// The folder at the bottom of a chain of "d" folders below base, opened level by level.
FileDescriptor chainBottom(const std::string& base, int depth) {
    FileDescriptor level(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth && level.valid(); ++i) {
        level.reset(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return level;
}

std::string chainPath(const std::string& base, int depth) {
    std::string path = base;
    for (int i = 0; i < depth; ++i) {
        path += "/d";
    }
    return path;
}

void writeAt(int folder, const char* name, const std::string& bytes) {
    const FileDescriptor file(::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(PathReachTest, CutKeepsWhatTheKernelTakesAndNamesTheRest) {
    const std::string shortPath = "/a/b/c";
    const PathReach::Cut whole = PathReach::cut(shortPath);
    EXPECT_EQ(whole.head, shortPath);
    EXPECT_TRUE(whole.rest.empty());

    for (const std::size_t name : {std::size_t{1}, std::size_t{7}, std::size_t{255}}) {
        SCOPED_TRACE(name);
        std::string path;
        while (path.size() < 3 * PATH_MAX) {
            path += "/" + std::string(name, 'n');
        }
        const PathReach::Cut cut = PathReach::cut(path);
        EXPECT_LT(cut.head.size(), static_cast<std::size_t>(PATH_MAX));
        EXPECT_GE(cut.head.size() + 1 + name, static_cast<std::size_t>(PATH_MAX)) << "as long as it can be";
        std::string joined(cut.head);
        for (const auto part : cut.rest) {
            joined += "/" + std::string(part);
        }
        EXPECT_EQ(joined, path);
    }
}

TEST(PathReachTest, AnItemPastTheKernelsLimitIsReachedByItsPathButNotThroughALink) {
    test::TempDir dir;
    const std::string base = realPath(dir.path());
    const test::FolderChain chain(base, kDepth, kDepth + 1);
    const FileDescriptor bottom = chainBottom(base, kDepth);
    ASSERT_TRUE(bottom.valid());
    writeAt(bottom.get(), "f.bin", "deep content");
    const std::string folder = chainPath(base, kDepth);
    const std::string file = folder + "/f.bin";
    ASSERT_GT(file.size(), static_cast<std::size_t>(PATH_MAX));
    struct stat expected {};
    ASSERT_EQ(::fstatat(bottom.get(), "f.bin", &expected, AT_SYMLINK_NOFOLLOW), 0);

    const FileDescriptor read = PathReach::openItem(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ASSERT_TRUE(read.valid()) << errno;
    char buffer[32] = {};
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(read.get(), buffer, sizeof buffer))), "deep content");

    struct stat examined {};
    EXPECT_EQ(PathReach::examineItem(file, examined), 0);
    EXPECT_EQ(FileIdentity::of(examined), FileIdentity::of(expected));
    EXPECT_EQ(PathReach::examineItem(folder + "/missing", examined), ENOENT);
    // What the duplicates page checks its copies with before a deletion.
    ASSERT_TRUE(FileStamp::atPath(file).has_value());
    EXPECT_EQ(*FileStamp::atPath(file), FileStamp::of(expected));
    ASSERT_TRUE(ItemIdentity::atPath(folder).has_value());
    EXPECT_EQ(ItemIdentity::atPath(folder)->kind, ItemIdentity::Kind::folder);

    // Where the deletion works from: the folder itself, named by its real path.
    const ParentFolder parent = ParentFolder::open(file);
    ASSERT_TRUE(parent.valid()) << parent.error();
    EXPECT_EQ(parent.realPath(), folder);
    EXPECT_EQ(parent.itemPath(), file);
    struct stat throughParent {};
    ASSERT_EQ(::fstatat(parent.fd(), parent.name().c_str(), &throughParent, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(FileIdentity::of(throughParent), FileIdentity::of(expected));

    // A link past the part the kernel takes would make the real path walked a lie: not followed.
    ASSERT_EQ(::symlinkat(".", bottom.get(), "here"), 0);
    const std::string throughLink = folder + "/here/f.bin";

    EXPECT_FALSE(PathReach::openItem(throughLink, O_RDONLY | O_CLOEXEC).valid());
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(PathReach::examineItem(throughLink, examined), ELOOP);
    const ParentFolder linked = ParentFolder::open(throughLink);
    EXPECT_FALSE(linked.valid());
    EXPECT_EQ(linked.error(), ELOOP);

    ::unlinkat(bottom.get(), "here", 0);
    ::unlinkat(bottom.get(), "f.bin", 0);
}

} // namespace
} // namespace qnt
