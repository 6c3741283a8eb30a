#include "platform/FileIdentity.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qnt {
namespace {

FileIdentity identityOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return FileIdentity::of(status);
}

TEST(FileIdentityTest, NamesOfOneFileShareTheIdentityAndOtherFilesDoNot) {
    test::TempDir dir;
    test::writeFile(dir / "a", "one");
    test::writeFile(dir / "other", "one");
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "b").c_str()), 0);
    EXPECT_EQ(identityOf(dir / "a"), identityOf(dir / "b"));
    EXPECT_NE(identityOf(dir / "a"), identityOf(dir / "other"));
}

TEST(FileIdentityTest, HardLinkSetCountsEachMultiplyLinkedFileOnce) {
    HardLinkSet seen;
    const FileIdentity file{7, 42};
    EXPECT_TRUE(seen.firstSighting(file, 2));
    EXPECT_FALSE(seen.firstSighting(file, 2)) << "a second name of the same file";
    EXPECT_TRUE(seen.firstSighting({8, 42}, 2)) << "the same inode number on another device is another file";
    EXPECT_TRUE(seen.firstSighting({7, 43}, 3));

    // A file with one link is counted every time it is met and never remembered: once it gains a
    // second link, its first name is still the first sighting.
    const FileIdentity single{7, 99};
    EXPECT_TRUE(seen.firstSighting(single, 1));
    EXPECT_TRUE(seen.firstSighting(single, 1));
    EXPECT_TRUE(seen.firstSighting(single, 2));
    EXPECT_FALSE(seen.firstSighting(single, 2));
}

TEST(FileIdentityTest, DevicesThatDifferOnlyInHighBitsKeepTheirFilesApart) {
    // Devices whose numbers fold onto each other in a single 64-bit key must stay distinct.
    const FileIdentity low{0x0000'0001, 0x1'0000'0000ULL};
    const FileIdentity high{0x1'0000'0001ULL, 0x1'0000'0000ULL};
    HardLinkSet seen;
    EXPECT_TRUE(seen.firstSighting(low, 2));
    EXPECT_TRUE(seen.firstSighting(high, 2));
}

} // namespace
} // namespace qnt
