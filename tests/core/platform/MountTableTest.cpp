#include "platform/MountTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// Each mount as "id device root -> mount point".
std::vector<std::string> entries(const std::vector<Mount>& mounts) {
    std::vector<std::string> out;
    for (const Mount& mount : mounts) {
        out.push_back(std::to_string(mount.id) + " " + mount.device + " " + mount.root + " -> " + mount.mountPoint);
    }
    return out;
}

TEST(MountTableTest, ReadsMountPointsAndSkipsWhatIsNotAMountLine) {
    const std::string text = "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                             "45 27 254:0 /srv/data /mnt/with\\040space rw,relatime - ext4 /dev/vda rw\n"
                             "46 27 254:0 /x /mnt/tab\\011and\\012line\\134slash rw - ext4 /dev/vda rw\n"
                             "54 27 254:0 /srv/a\\040b /mnt/trailing\\040 rw - ext4 /dev/vda rw\n"
                             "55 27 0:4 net:[4026531840] /run/netns/x rw - nsfs nsfs rw\n"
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
    EXPECT_EQ(entries(MountTable::parse(text)), (std::vector<std::string>{
                                                    "27 254:0 / -> /",
                                                    "45 254:0 /srv/data -> /mnt/with space",
                                                    "46 254:0 /x -> /mnt/tab\tand\nline\\slash",
                                                    "54 254:0 /srv/a b -> /mnt/trailing ",
                                                    "55 0:4 net:[4026531840] -> /run/netns/x",
                                                    "47 0:50 / -> /mnt/odd\\9escape\\777\\04",
                                                    "53 0:55 / -> /mnt/last-line-without-break",
                                                }));
}

// Whether a mount is read-only (its own options) and whether its file system is (the options
// after the "-"): a folder bound read-only keeps a writable file system. The file system's type
// comes from the same part.
TEST(MountTableTest, ReadsWhetherTheMountAndItsFileSystemAreReadOnly) {
    const std::vector<Mount> mounts =
        MountTable::parse("1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/a rw,errors=remount-ro\n"
                          "2 1 8:1 /srv /mnt/bound ro,relatime shared:1 - ext4 /dev/a rw\n"
                          "3 1 11:0 / /media/cd ro,nosuid master:2 propagate_from:1 - iso9660 /dev/sr0 ro\n"
                          "4 1 0:50 / /mnt/remounted rw - tmpfs tmpfs ro,size=64k\n"
                          "5 1 0:51 / /mnt/read-only\\040name rw,ro - tmpfs tmpfs rw\n"
                          "6 1 0:52 / /mnt/no-file-system-part ro\n");
    std::vector<std::pair<bool, bool>> flags;
    std::vector<std::string> types;
    for (const Mount& mount : mounts) {
        flags.emplace_back(mount.readOnly, mount.fileSystemReadOnly);
        types.push_back(mount.fileSystemType);
    }
    EXPECT_EQ(flags, (std::vector<std::pair<bool, bool>>{
                         {false, false}, {true, false}, {true, true}, {false, true}, {true, false}, {true, false}}));
    EXPECT_EQ(types, (std::vector<std::string>{"ext4", "ext4", "iso9660", "tmpfs", "tmpfs", ""}));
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
            ASSERT_EQ(mount.root.find('\0'), std::string::npos);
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

// The running system's own table: asking by the open folder agrees with asking by its path. In a
// chroot whose "/" is not a mount point no listed mount holds the working folder, and both say so.
TEST(MountTableTest, CurrentTableAgreesOnTheWorkingFolder) {
    const auto mounts = MountTable::current();
    if (!mounts) {
        GTEST_SKIP() << "/proc/self/mountinfo cannot be read here";
    }
    test::TempDir dir{"qnt-mounts-"};
    const Mount* byPath = MountTable::holding(*mounts, dir.path());
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const Mount* byFolder = MountTable::of(*mounts, fd, dir.path());
    ::close(fd);
    EXPECT_EQ(byFolder != nullptr ? byFolder->id : 0, byPath != nullptr ? byPath->id : 0);
    EXPECT_EQ(MountTable::isMountPoint(*mounts, "/"), MountTable::holding(*mounts, "/") != nullptr);
}

// Where else a path can be found: every other mount of its file system whose root holds the
// item's path inside that file system shows it (a bind of a folder, of the whole file system, a
// subvolume's top mounted too), whichever of the two was mounted first and whichever the item was
// reached by; never another device's mount, and never the mount itself.
TEST(MountTableTest, SamePlaceElsewhereMapsThroughThePathInTheFileSystem) {
    // The binds inside the home lie on the home's mount (6), attached before them.
    const std::vector<Mount> binds = MountTable::parse("1 0 8:1 / / rw - ext4 a rw\n"
                                                       "2 6 8:1 /etc /home/u/etc\\040view ro - ext4 a ro\n"
                                                       "3 6 8:1 / /home/u/root rw - ext4 a rw\n"
                                                       "4 1 0:30 / /dev/shm rw - tmpfs t rw\n"
                                                       "5 6 0:30 /scratch /home/u/shm rw - tmpfs t rw\n"
                                                       "6 1 0:40 /@home /home rw - btrfs b rw\n"
                                                       "7 1 0:40 / /mnt/top rw - btrfs b rw\n"
                                                       "8 1 0:41 / /media/x rw - vfat c rw\n"
                                                       "9 1 0:4 net:[1] /run/netns/n rw - nsfs n rw\n");
    // A btrfs system whose "/" is the subvolume "@", with the top level mounted too, and a memory
    // file system at "top" whose "sub" is bound at "/var/tmp".
    const std::vector<Mount> subvolumes = MountTable::parse("20 0 0:50 /@ / rw - btrfs r rw\n"
                                                            "21 20 0:50 /@home /home rw - btrfs r rw\n"
                                                            "22 20 0:50 / /mnt/top rw - btrfs r rw\n"
                                                            "23 21 0:60 / /home/u/top rw - tmpfs t rw\n"
                                                            "24 20 0:60 /sub /var/tmp rw - tmpfs t rw\n");
    const auto mountAt = [](const std::vector<Mount>& mounts, long long id) -> const Mount& {
        for (const Mount& mount : mounts) {
            if (mount.id == id) {
                return mount;
            }
        }
        throw std::out_of_range("no such mount");
    };
    const struct {
        const std::vector<Mount>& table;
        long long mount;
        const char* path;
        std::vector<std::string> places;
    } cases[] = {
        {binds, 2, "/home/u/etc view/hostname", {"/etc/hostname", "/home/u/root/etc/hostname"}},
        {binds, 2, "/home/u/etc view", {"/etc", "/home/u/root/etc"}},
        {binds, 3, "/home/u/root/etc/passwd", {"/etc/passwd", "/home/u/etc view/passwd"}},
        {binds, 1, "/etc/passwd", {"/home/u/etc view/passwd", "/home/u/root/etc/passwd"}},
        {binds, 1, "/home/u/file", {"/home/u/root/home/u/file"}},
        {binds, 5, "/home/u/shm/f", {"/dev/shm/scratch/f"}},
        {binds, 4, "/dev/shm/scratch/f", {"/home/u/shm/f"}},
        {binds, 4, "/dev/shm/scratchpad/f", {}},
        {binds, 6, "/home/u/f", {"/mnt/top/@home/u/f"}},
        {binds, 7, "/mnt/top/@home/u/f", {"/home/u/f"}},
        {binds, 7, "/mnt/top/@home", {"/home"}},
        {binds, 7, "/mnt/top/other/f", {}},
        {binds, 8, "/media/x/f", {}},
        {binds, 9, "/run/netns/n", {}},
        {binds, 2, "/elsewhere/f", {}},
        {subvolumes, 22, "/mnt/top/@/etc/hostname", {"/etc/hostname"}},
        {subvolumes, 22, "/mnt/top/@", {"/"}},
        {subvolumes, 22, "/mnt/top/@home/u/f", {"/home/u/f"}},
        {subvolumes, 20, "/etc/hostname", {"/mnt/top/@/etc/hostname"}},
        {subvolumes, 23, "/home/u/top/sub/victim", {"/var/tmp/victim"}},
        {subvolumes, 24, "/var/tmp/victim", {"/home/u/top/sub/victim"}},
        {subvolumes, 23, "/home/u/top/subway", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MountTable::samePlaceElsewhere(c.table, mountAt(c.table, c.mount), c.path), c.places) << c.path;
    }
}

// What another mount of the same file system shows from inside an item: removing the item would
// empty those places.
TEST(MountTableTest, ShowingInsideFindsMountsOfAFolderWithinTheItem) {
    const std::vector<Mount> mounts = MountTable::parse("20 0 0:50 /@ / rw - btrfs r rw\n"
                                                        "21 20 0:50 /@home /home rw - btrfs r rw\n"
                                                        "22 20 0:50 / /mnt/top rw - btrfs r rw\n"
                                                        "23 21 0:60 / /home/u/top rw - tmpfs t rw\n"
                                                        "24 20 0:60 /a/sub /var/tmp rw - tmpfs t rw\n"
                                                        "25 21 0:61 / /home/u/other rw - tmpfs t rw\n");
    const struct {
        long long mount;
        const char* path;
        std::vector<std::string> places;
    } cases[] = {
        {23, "/home/u/top/a", {"/var/tmp"}}, {23, "/home/u/top/a/sub", {}}, // the same place, not a part of it
        {23, "/home/u/top/ab", {}},          {22, "/mnt/top/@home", {}},
        {20, "/home/u/top/a", {}}, // another device's folder
        {25, "/home/u/other/a", {}},
    };
    for (const auto& c : cases) {
        const Mount* mount = nullptr;
        for (const Mount& m : mounts) {
            mount = m.id == c.mount ? &m : mount;
        }
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(MountTable::showingInside(mounts, *mount, c.path), c.places) << c.path;
    }
    const Mount& top = mounts[2];
    EXPECT_EQ(MountTable::showingInside(mounts, top, "/mnt/top"), (std::vector<std::string>{"/", "/home"}));
}

// What a later mount covers, told by the parent ids whatever the order of the lines: a mount
// attached on top at the same place, one attached at a folder above on the same parent, and
// whatever lies on a covered mount. A covered mount holds no path and shows no place elsewhere;
// nor does a place that a mount attached inside another one covers.
TEST(MountTableTest, WhatALaterMountCoversShowsNothing) {
    const std::vector<Mount> mounts =
        MountTable::parse("31 30 8:1 /home/u /var/seen rw - ext4 a rw\n" // the home seen at /var/seen, then covered
                          "30 0 8:1 / / rw - ext4 a rw\n"                // listed after what lies on it
                          "32 31 0:60 /sub /var/seen rw - tmpfs t rw\n"  // on top of 31
                          "33 30 0:60 / /home/u/top rw - tmpfs t rw\n"
                          "34 30 8:1 /etc /srv/x/etc rw - ext4 a rw\n" // attached before 35 covered /srv/x
                          "35 30 0:61 / /srv/x rw - tmpfs s rw\n"
                          "36 34 0:62 / /srv/x/etc/deep rw - tmpfs d rw\n" // lies on a covered mount
                          "37 30 8:1 /etc /mnt/etc rw - ext4 a rw\n"
                          "38 37 0:63 / /mnt/etc/ssl rw - tmpfs e rw\n" // covers a part of what 37 shows
                          "40 41 0:64 / /loop/a rw - tmpfs f rw\n"      // parent ids in a circle
                          "41 40 0:64 / /loop/b rw - tmpfs f rw\n");
    std::vector<long long> covered;
    for (const Mount& mount : mounts) {
        if (mount.covered) {
            covered.push_back(mount.id);
        }
    }
    EXPECT_EQ(covered, (std::vector<long long>{31, 34, 36}));

    const auto mountAt = [&mounts](long long id) -> const Mount& {
        for (const Mount& mount : mounts) {
            if (mount.id == id) {
                return mount;
            }
        }
        throw std::out_of_range("no such mount");
    };
    const struct {
        long long mount;
        const char* path;
        std::vector<std::string> places;
    } cases[] = {
        {30, "/home/u/file", {}},                   // not at /var/seen/file: 32 lies there now
        {33, "/home/u/top/sub/f", {"/var/seen/f"}}, // what /var/seen shows now
        {30, "/etc/passwd", {"/mnt/etc/passwd"}},   // not /srv/x/etc/passwd: 35 covers it
        {30, "/etc/ssl/cert.pem", {}},              // /mnt/etc/ssl is 38's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MountTable::samePlaceElsewhere(mounts, mountAt(c.mount), c.path), c.places) << c.path;
    }
    EXPECT_EQ(MountTable::holding(mounts, "/var/seen/f")->id, 32);
    EXPECT_EQ(MountTable::holding(mounts, "/srv/x/etc/deep/f")->id, 35);
    EXPECT_EQ(MountTable::showingInside(mounts, mountAt(30), "/home"), std::vector<std::string>{});
    EXPECT_EQ(MountTable::showingInside(mounts, mountAt(30), "/"), (std::vector<std::string>{"/mnt/etc"}));
}

TEST(MountTableTest, MountedAtOrBelowFindsTheOutermost) {
    const std::vector<Mount> mounts = MountTable::parse("1 0 8:1 / / rw - ext4 a rw\n"
                                                        "2 1 8:1 /x /home/u/a/b/c rw - ext4 a rw\n"
                                                        "3 1 0:30 / /home/u/a/b rw - tmpfs t rw\n"
                                                        "4 1 0:31 / /home/u/ab rw - tmpfs t rw\n");
    const struct {
        const char* path;
        long long id; // 0: none
    } cases[] = {
        {"/home/u/a", 3},   {"/home/u/a/b", 3}, {"/home/u/a/b/c", 2}, {"/home/u/a/b/c/d", 0},
        {"/home/u/a/x", 0}, {"/home/u/ab", 4},  {"/home/u", 4},
    };
    for (const auto& c : cases) {
        const Mount* mount = MountTable::mountedAtOrBelow(mounts, c.path);
        EXPECT_EQ(mount != nullptr ? mount->id : 0, c.id) << c.path;
    }
}

// What the kernel escapes in the table is what encoded() escapes: a line written with it parses
// back to the very path.
TEST(MountTableTest, EncodedPathsParseBackWhole) {
    for (const std::string path :
         {"/plain", "/a b", "/tab\there", "/line\nbreak", "/back\\slash\\040", "/\xff\xfe bytes", "/trailing "}) {
        const auto mounts = MountTable::parse("1 0 8:1 " + MountTable::encoded(path) + " " + MountTable::encoded(path) +
                                              " rw - ext4 a rw\n");
        ASSERT_EQ(mounts.size(), 1u) << path;
        EXPECT_EQ(mounts[0].mountPoint, path);
        EXPECT_EQ(mounts[0].root, path);
        EXPECT_EQ(MountTable::encoded(path).find_first_of(" \t\n"), std::string::npos) << path;
    }
}

} // namespace
} // namespace qnt
