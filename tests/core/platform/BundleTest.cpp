/*
 * Checks how Bundle finds Info.plist values and resource paths. The short version string must
 * equal the version in the top-level CMakeLists.txt project() line. With an empty override,
 * resources resolve to the build's share folder. A resource path is given only for an entry that
 * exists. ResourcesOf points Bundle at another folder for one scope and puts QNT_SHARE_DIR back on
 * exit.
 */
#include "platform/Bundle.h"

#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include <string>

namespace qnt {
namespace {

// Restores the build tree's resource folder after a test that points Bundle elsewhere.
struct ResourcesOf {
    explicit ResourcesOf(const std::string& path) { Bundle::setResourcesDirectory(path); }
    ~ResourcesOf() { Bundle::setResourcesDirectory(QNT_SHARE_DIR); }
};

// The version the build declares in its project() line.
std::string projectVersion() {
    std::ifstream in(std::string(QNT_SOURCE_DIR) + "/CMakeLists.txt");
    std::string line;
    while (std::getline(in, line)) {
        // 28 is the length of the searched prefix, so the stream starts at the version, and the
        // first word is taken. For example, "project(QNTarnivale VERSION 1.2.3 LANGUAGES CXX)"
        // yields "1.2.3".
        if (auto at = line.find("project(QNTarnivale VERSION "); at != std::string::npos) {
            std::istringstream words(line.substr(at + 28));
            std::string version;
            words >> version;
            return version;
        }
    }
    // With no matching line the result is empty, which the ASSERT below rejects.
    return {};
}

TEST(BundleTest, InfoValuesComeFromTheGeneratedInfoPlist) {
    const std::string version = projectVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(Bundle::infoValue("CFBundleShortVersionString"), version);
    auto build = Bundle::infoValue("CFBundleVersion");
    ASSERT_TRUE(build);
    EXPECT_FALSE(build->empty());
    EXPECT_FALSE(Bundle::infoValue("NoSuchKey"));
}

TEST(BundleTest, ResourcesLieBesideTheExecutable) {
    // The test binary sits in build/bin, its resources in build/share/qntarnivale.
    ResourcesOf restore("");
    // Comparing with the canonical form removes any symbolic links or dot segments in
    // QNT_SHARE_DIR.
    EXPECT_EQ(Bundle::resourcesDirectory(), std::filesystem::canonical(QNT_SHARE_DIR).string());
}

TEST(BundleTest, PathForResourceOnlyForExistingEntries) {
    EXPECT_EQ(Bundle::pathForResource("en", "lproj"), std::string(QNT_SHARE_DIR) + "/en.lproj");
    EXPECT_FALSE(Bundle::pathForResource("xx", "lproj"));
    EXPECT_FALSE(Bundle::pathForResource("", "lproj"));

    test::TempDir dir;
    test::writeFile(dir / "Info.plist", "not a plist");
    ResourcesOf other(dir.path());
    // Under an override the folder is reported exactly as set. An Info.plist there that is not a
    // property list gives no values, and no en.lproj exists there.
    EXPECT_EQ(Bundle::resourcesDirectory(), dir.path());
    EXPECT_FALSE(Bundle::infoValue("CFBundleVersion"));
    EXPECT_FALSE(Bundle::pathForResource("en", "lproj"));
}

} // namespace
} // namespace qnt
