#include "platform/MountTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

std::vector<std::pair<long long, std::string>> entries(const std::vector<Mount>& mounts) {
    std::vector<std::pair<long long, std::string>> out;
    for (const Mount& mount : mounts) {
        out.emplace_back(mount.id, mount.mountPoint);
    }
    return out;
}

TEST(MountTableTest, ReadsMountPointsAndSkipsWhatIsNotAMountLine) {
    const std::string text = "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                             "45 27 254:0 /srv/data /mnt/with\\040space rw,relatime - ext4 /dev/vda rw\n"
                             "46 27 254:0 /x /mnt/tab\\011and\\012line\\134slash rw - ext4 /dev/vda rw\n"
                             "47 27 0:50 / /mnt/odd\\9escape\\777\\04 rw - tmpfs tmpfs rw\n"
                             "48 27 0:51 / /mnt/nul\\000byte rw - tmpfs tmpfs rw\n" // no system call takes it
                             "\n"
                             "garbage\n"
                             "49 27 0:52 /\n" // too few fields
                             "x9 27 0:52 / /mnt/id-not-a-number rw - tmpfs t rw\n"
                             "50 27 052 / /mnt/device-without-colon rw - tmpfs t rw\n"
                             "51 27 0:x / /mnt/device-not-a-number rw - tmpfs t rw\n"
                             "52 27 0:53 / relative/mount rw - tmpfs t rw\n"
                             "99999999999999999999 27 0:54 / /mnt/id-too-long rw - tmpfs t rw\n"
                             "53 27 0:55 / /mnt/last-line-without-break rw - tmpfs t rw";
    EXPECT_EQ(entries(MountTable::parse(text)), (std::vector<std::pair<long long, std::string>>{
                                                    {27, "/"},
                                                    {45, "/mnt/with space"},
                                                    {46, "/mnt/tab\tand\nline\\slash"},
                                                    {47, "/mnt/odd\\9escape\\777\\04"},
                                                    {53, "/mnt/last-line-without-break"},
                                                }));
}

TEST(MountTableTest, RandomBytesNeverBreakTheParser) {
    std::mt19937 random(20261215);
    const std::string alphabet = "0123456789: /\\-\n\r\tab";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int size = static_cast<int>(random() % 400);
        for (int i = 0; i < size; ++i) {
            // Mostly the characters a mount line is made of, sometimes any byte.
            text += random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        for (const Mount& mount : MountTable::parse(text)) {
            ASSERT_FALSE(mount.mountPoint.empty());
            ASSERT_EQ(mount.mountPoint.front(), '/');
            ASSERT_EQ(mount.mountPoint.find('\0'), std::string::npos);
        }
    }
}

// The mount that holds a path is found by whole components, the longest first; of two mounts at
// one place the later, which lies on top, holds it.
TEST(MountTableTest, HoldingPicksTheLongestMountPointByComponents) {
    const std::vector<Mount> mounts = MountTable::parse("1 0 8:1 / / rw - ext4 a rw\n"
                                                        "2 1 8:2 / /home rw - ext4 b rw\n"
                                                        "3 2 8:2 /p /home/u/proj rw - ext4 b rw\n"
                                                        "4 1 8:3 / /mnt/a\\040b rw - ext4 c rw\n"
                                                        "5 1 8:4 / /home rw - ext4 d rw\n");
    const struct {
        const char* path;
        long long id; // 0: none
    } cases[] = {
        {"/", 1},
        {"/etc/x", 1},
        {"/home", 5},
        {"/home/u/x", 5},
        {"/homework/x", 1},
        {"/home/u/proj", 3},
        {"/home/u/proj/src/main.cpp", 3},
        {"/home/u/project", 5},
        {"/mnt/a b/c", 4},
        {"/mnt/a", 1},
        {"relative/path", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const Mount* mount = MountTable::holding(mounts, c.path);
        EXPECT_EQ(mount != nullptr ? mount->id : 0, c.id) << c.path;
    }
    EXPECT_EQ(MountTable::holding({}, "/home"), nullptr);

    EXPECT_TRUE(MountTable::isMountPoint(mounts, "/mnt/a b"));
    EXPECT_TRUE(MountTable::isMountPoint(mounts, "/home/"));
    EXPECT_FALSE(MountTable::isMountPoint(mounts, "/home/u"));
    EXPECT_FALSE(MountTable::isMountPoint(mounts, "/mnt/a"));
}

// The running system's own table: the folder the tests work in lies on one of its mounts, and
// asking by the open folder agrees with asking by its path.
TEST(MountTableTest, CurrentTableHoldsTheWorkingFolder) {
    const auto mounts = MountTable::current();
    if (!mounts) {
        GTEST_SKIP() << "/proc/self/mountinfo cannot be read here";
    }
    test::TempDir dir{"qnt-mounts-"};
    const Mount* byPath = MountTable::holding(*mounts, dir.path());
    ASSERT_NE(byPath, nullptr);
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Mount* byFolder = MountTable::of(*mounts, fd, dir.path());
    ::close(fd);
    ASSERT_NE(byFolder, nullptr);
    EXPECT_EQ(byFolder->id, byPath->id);
    EXPECT_TRUE(MountTable::isMountPoint(*mounts, "/"));
}

} // namespace
} // namespace qnt
