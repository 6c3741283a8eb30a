#include "platform/Trash.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;
using test::writeFile;

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::size_t entryCount(const std::string& folder) {
    std::error_code ec;
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        ++count;
    }
    return count;
}

class TrashTest : public ::testing::Test {
protected:
    TempDir dir{"qnt-trash-"};
    std::string trash = dir / "home/.local/share/Trash";
};

TEST_F(TrashTest, InfoFileRecordsTheOriginalBytes) {
    const std::string original = dir / std::string("odd\nname \"q\" 'a' %41 \xff\xfe.txt");
    writeFile(original, "content");
    TrashResult result = Trash::moveToTrash(original, trash);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.trashedPath, trash + "/files/" + nameOf(original));
    EXPECT_FALSE(exists(original));
    EXPECT_EQ(readFile(result.trashedPath), "content");

    const std::string info = readFile(Trash::infoFileFor(result.trashedPath));
    std::istringstream lines(info);
    std::string header, pathLine, dateLine;
    std::getline(lines, header);
    std::getline(lines, pathLine);
    std::getline(lines, dateLine);
    EXPECT_EQ(header, "[Trash Info]");
    ASSERT_EQ(pathLine.rfind("Path=", 0), 0u);
    EXPECT_EQ(pathLine.find_first_of(" \n\"'\xff"), std::string::npos); // every odd byte is escaped
    EXPECT_EQ(percentDecoded(pathLine.substr(5)), original);
    ASSERT_EQ(dateLine.rfind("DeletionDate=", 0), 0u);
    const std::string date = dateLine.substr(13);
    ASSERT_EQ(date.size(), 19u); // YYYY-MM-DDThh:mm:ss
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], 'T');
    EXPECT_EQ(date[16], ':');
}

// Whatever already lies in the Trash, an item or only its .trashinfo, keeps its name and content.
TEST_F(TrashTest, NamesAlreadyTakenAreNeverReused) {
    writeFile(trash + "/files/x.txt", "orphan without info");
    writeFile(trash + "/info/x.2.txt.trashinfo", "info without item");
    writeFile(trash + "/files/x.3.txt", "third");
    writeFile(trash + "/info/x.3.txt.trashinfo", "third info");
    writeFile(dir / "home/x.txt", "new");
    TrashResult result = Trash::moveToTrash(dir / "home/x.txt", trash);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(nameOf(result.trashedPath), "x.4.txt");
    EXPECT_EQ(readFile(trash + "/files/x.txt"), "orphan without info");
    EXPECT_EQ(readFile(trash + "/info/x.2.txt.trashinfo"), "info without item");
    EXPECT_EQ(readFile(trash + "/files/x.3.txt"), "third");
    EXPECT_EQ(readFile(trash + "/info/x.3.txt.trashinfo"), "third info");
    EXPECT_FALSE(exists(trash + "/info/x.txt.trashinfo")); // the reservation of a taken name is undone
    EXPECT_EQ(readFile(result.trashedPath), "new");

    for (const std::string name : {"folder", ".hidden"}) {
        std::vector<std::string> trashed;
        for (int i = 0; i < 2; ++i) {
            test::makeDirs(dir / ("home/" + name + "/inner"));
            TrashResult r = Trash::moveToTrash(dir / ("home/" + name), trash);
            ASSERT_TRUE(r.success) << r.error;
            EXPECT_TRUE(exists(r.trashedPath + "/inner"));
            trashed.push_back(nameOf(r.trashedPath));
        }
        EXPECT_EQ(trashed, (std::vector<std::string>{name, name + ".2"}));
    }
}

TEST_F(TrashTest, LongNamesFitBesideTheirInfoFile) {
    std::string name;
    for (int i = 0; i < 84; ++i) {
        name += "日"; // 252 bytes: no room left for ".trashinfo"
    }
    for (int i = 0; i < 2; ++i) {
        writeFile(dir / ("home/" + name), "long");
        TrashResult result = Trash::moveToTrash(dir / ("home/" + name), trash);
        ASSERT_TRUE(result.success) << result.error;
        const std::string trashedName = nameOf(result.trashedPath);
        EXPECT_LE(trashedName.size() + 10, static_cast<std::size_t>(NAME_MAX));
        EXPECT_EQ(trashedName.substr(0, 3 * 70), name.substr(0, 3 * 70)); // cut between characters
        EXPECT_TRUE(exists(Trash::infoFileFor(result.trashedPath)));
    }
    EXPECT_EQ(entryCount(trash + "/files"), 2u);
}

TEST_F(TrashTest, FailuresLeaveNothingBehind) {
    TrashResult missing = Trash::moveToTrash(dir / "home/never-there", trash);
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.error, ENOENT);

    // A folder cannot go into the Trash that lies inside it.
    test::makeDirs(trash + "/files");
    test::makeDirs(trash + "/info");
    TrashResult ancestor = Trash::moveToTrash(dir / "home/.local", trash);
    EXPECT_FALSE(ancestor.success);
    EXPECT_TRUE(exists(trash + "/files"));
    EXPECT_EQ(entryCount(trash + "/files"), 0u);
    EXPECT_EQ(entryCount(trash + "/info"), 0u);

    EXPECT_FALSE(Trash::moveToTrash("relative/x", trash).success);
    EXPECT_FALSE(Trash::moveToTrash("/", trash).success);
    for (const std::string& path :
         {std::string("relative/x"), std::string("/"), std::string(), std::string("/tmp/a\0b", 8)}) {
        EXPECT_EQ(Trash::moveToTrash(path, trash).error, EINVAL) << path;
    }
}

TEST(TrashLocationTest, HomeTrashFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/share", 1);
    EXPECT_EQ(Trash::homeTrashDirectory("/home/u"), "/data/share/Trash");
    ::setenv("XDG_DATA_HOME", "relative/share", 1);
    EXPECT_EQ(Trash::homeTrashDirectory("/home/u"), "/home/u/.local/share/Trash");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Trash::homeTrashDirectory("/home/u"), "/home/u/.local/share/Trash");
    if (saved != nullptr) {
        ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
    }
}

// Items on another device go to "$topdir/.Trash-$uid" there, never across devices, and a link
// planted in its place is refused. /dev/shm is a separate memory file system on most machines.
TEST(TrashOtherDeviceTest, ItemOnAnotherDeviceGoesToItsTopDirectoryTrash) {
    TempDir home{"qnt-trash-home-"};
    const std::string homeTrash = home / "Trash";
    struct stat shm {
    }, tmp{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no writable second file system at /dev/shm";
    }
    std::string shmDir = "/dev/shm/qnt-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(shmDir.data()), nullptr);
    const std::string topTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    const bool madeTopTrash = !exists(topTrash);
    writeFile(shmDir + "/item.txt", "on another device");

    if (madeTopTrash) {
        test::makeDirs(shmDir + "/elsewhere");
        ASSERT_EQ(::symlink((shmDir + "/elsewhere").c_str(), topTrash.c_str()), 0);
        TrashResult refused = Trash::moveToTrash(shmDir + "/item.txt", homeTrash);
        ::unlink(topTrash.c_str());
        EXPECT_FALSE(refused.success);
        EXPECT_TRUE(exists(shmDir + "/item.txt"));
        EXPECT_EQ(entryCount(shmDir + "/elsewhere"), 0u);
    }

    TrashResult result = Trash::moveToTrash(shmDir + "/item.txt", homeTrash);
    EXPECT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.trashedPath.rfind(topTrash + "/files/item", 0), 0u) << result.trashedPath;
    EXPECT_EQ(readFile(result.trashedPath), "on another device");
    EXPECT_FALSE(exists(shmDir + "/item.txt"));
    EXPECT_FALSE(exists(homeTrash + "/files"));
    struct stat topStat {};
    ASSERT_EQ(::lstat(topTrash.c_str(), &topStat), 0);
    EXPECT_TRUE(S_ISDIR(topStat.st_mode));
    EXPECT_EQ(topStat.st_mode & 0777, 0700u);

    std::error_code ec;
    if (result.success) {
        ::unlink(result.trashedPath.c_str());
        ::unlink(Trash::infoFileFor(result.trashedPath).c_str());
    }
    if (madeTopTrash) {
        std::filesystem::remove_all(topTrash, ec);
    }
    std::filesystem::remove_all(shmDir, ec);
}

} // namespace
} // namespace qnt
