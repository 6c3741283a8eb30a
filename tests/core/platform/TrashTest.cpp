#include "platform/Trash.h"

#include "TestSupport.h"
#include "TrashMounts.h"
#include "platform/FileDescriptor.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mount.h>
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

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The original place a .trashinfo file records, decoded.
std::string recordedPath(const std::string& infoFile) {
    const std::string info = readFile(infoFile);
    const auto start = info.find("\nPath=");
    const auto end = info.find('\n', start + 1);
    return start == std::string::npos ? std::string() : test::percentDecoded(info.substr(start + 6, end - start - 6));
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
    EXPECT_EQ(test::percentDecoded(pathLine.substr(5)), original);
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

// However a long name's bytes fall, its Trash name keeps a part of it (never nothing), leaves room
// for the record beside it, and takes numbers where the name is taken: each item is moved, never
// reported gone while it stays.
TEST_F(TrashTest, ALongNameIsCutToAPartOfItNeverToNothing) {
    const std::string sequence = "\xE6\x97\xA5"; // 日
    std::string characters;
    for (int i = 0; i < 85; ++i) {
        characters += sequence;
    }
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"one byte, then stray continuation bytes", "A" + std::string(250, '\x80')},
        {"continuation bytes only", std::string(255, '\xBF')},
        {"sequence starts without their ends", std::string(255, '\xE6')},
        {"sequences cut short",
         [] {
             std::string name;
             for (int i = 0; i < 127; ++i) {
                 name += "\xE6\x97";
             }
             return name + "a";
         }()},
        {"dots only", std::string(255, '.')},
        {"an extension only, of stray bytes", "." + std::string(254, '\x80')},
        {"a short stem and a long extension of stray bytes", "x." + std::string(253, '\xBF')},
        {"255 bytes of characters", characters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), static_cast<std::size_t>(NAME_MAX));
        const std::string original = dir / ("home/" + c.name);
        std::vector<std::string> trashedNames;
        for (int round = 0; round < 3; ++round) {
            writeFile(original, c.what + std::to_string(round));
            const TrashResult result = Trash::moveToTrash(original, trash);
            ASSERT_TRUE(result.success) << result.error;
            EXPECT_FALSE(exists(original));
            EXPECT_EQ(readFile(result.trashedPath), c.what + std::to_string(round));
            const std::string trashedName = nameOf(result.trashedPath);
            EXPECT_GE(trashedName.size(), 100u);
            EXPECT_LE(trashedName.size() + 10, static_cast<std::size_t>(NAME_MAX));
            // Numbered names keep the start of the stem; the first keeps the start of the name.
            EXPECT_EQ(trashedName.substr(0, round == 0 ? 50 : 1), c.name.substr(0, round == 0 ? 50 : 1));
            EXPECT_EQ(recordedPath(Trash::infoFileFor(result.trashedPath)), original);
            trashedNames.push_back(trashedName);
        }
        EXPECT_NE(trashedNames[0], trashedNames[1]);
        EXPECT_NE(trashedNames[1], trashedNames[2]);
        EXPECT_NE(trashedNames[0], trashedNames[2]);
    }
}

// A rename refused with "no such file" while the item stays where it was is the Trash's doing (its
// files folder went meanwhile): the result names that folder and never reads as the item gone.
TEST_F(TrashTest, ARenameRefusedWhileTheItemStaysNamesTheTrash) {
    const std::string item = dir / "home/stays.txt";
    writeFile(item, "stays");
    const FileDescriptor folder(::open((dir / "home").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    const TrashResult result =
        Trash::moveToTrash(folder.get(), dir / "home", "stays.txt", trash, std::nullopt, [&](const struct stat&) {
            std::filesystem::remove(trash + "/files"); // empty: it goes
            return true;
        });
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.trashFolder, trash + "/files");
    EXPECT_EQ(readFile(item), "stays");
    EXPECT_EQ(entryCount(trash + "/info"), 0u);
}

// A folder that holds the home trash cannot go into it: said before anything is made or written
// in it, however the Trash's path is spelled.
TEST_F(TrashTest, AFolderHoldingTheTrashIsRefusedBeforeAnythingIsMade) {
    const std::string local = dir / "home/.local";
    const std::string link = dir / "share-link";
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string homeTrash;
    } cases[] = {
        {"the Trash is there", [&] { test::makeDirs(trash + "/files"); }, trash},
        {"the Trash is not made yet", [] {}, trash},
        {"the Trash reached through a link",
         [&] {
             test::makeDirs(local + "/share");
             ASSERT_EQ(::symlink((local + "/share").c_str(), link.c_str()), 0);
         },
         link + "/Trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        std::filesystem::remove_all(local, ignored);
        std::filesystem::remove(link, ignored);
        writeFile(local + "/state/kept.txt", "kept");
        c.prepare();
        const auto before = test::entriesOf(local + "/share");
        const TrashResult result = Trash::moveToTrash(local, c.homeTrash);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.trashInsideItem);
        EXPECT_EQ(result.trashFolder, c.homeTrash);
        EXPECT_EQ(result.madeFolders, std::vector<std::string>{});
        EXPECT_EQ(test::entriesOf(local + "/share"), before);
        EXPECT_EQ(readFile(local + "/state/kept.txt"), "kept");
    }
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

// Whether /dev/shm is a file system of its own beside the given folder's, and writable.
bool writableOtherDeviceThan(const std::string& folder) {
    struct stat shm {
    }, here{};
    return ::stat("/dev/shm", &shm) == 0 && ::stat(folder.c_str(), &here) == 0 && shm.st_dev != here.st_dev &&
           ::access("/dev/shm", W_OK) == 0;
}

// A folder on /dev/shm, a separate memory file system on most machines, beside a home on the
// test's own: the folder, and the Trash at the top of /dev/shm where the test made it, go at the end.
class TrashOtherDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!writableOtherDeviceThan(home.path())) {
            GTEST_SKIP() << "no writable second file system at /dev/shm";
        }
        madeTopTrash = !exists(topTrash);
        ASSERT_NE(::mkdtemp(shmDir.data()), nullptr);
        madeShmDir = true;
    }
    void TearDown() override {
        std::error_code ec;
        if (madeTopTrash) {
            std::filesystem::remove_all(topTrash, ec);
        }
        if (madeShmDir) {
            std::filesystem::remove_all(shmDir, ec);
        }
    }
    // Takes a moved item and its record out of the Trash again, which may have been there before.
    static void removeTrashed(const TrashResult& result) {
        if (result.success) {
            ::unlink(result.trashedPath.c_str());
            ::unlink(Trash::infoFileFor(result.trashedPath).c_str());
        }
    }

    TempDir home{"qnt-trash-home-"};
    std::string shmDir = "/dev/shm/qnt-trash-XXXXXX";
    std::string topTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    bool madeTopTrash = false;
    bool madeShmDir = false;
};

// Items on another device go to "$topdir/.Trash-$uid" there, never across devices, and a link
// planted in its place is refused.
TEST_F(TrashOtherDeviceTest, ItemOnAnotherDeviceGoesToItsTopDirectoryTrash) {
    const std::string homeTrash = home / "Trash";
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
    removeTrashed(result);
}

// An item deeper than a path the kernel takes at once, on another device than the home trash,
// goes to the Trash at the top of its own device, its place there recorded relative to that top.
TEST_F(TrashOtherDeviceTest, AnItemPastThePathLimitGoesToItsTopDirectoryTrash) {
    // Levels held open so that they can be removed from the bottom up, none by its long path.
    std::vector<FileDescriptor> levels;
    levels.emplace_back(::open(shmDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name(200, 'n');
    std::string relative;
    // Deep enough that the folder above the item's is past the limit too.
    while (shmDir.size() + relative.size() < PATH_MAX + name.size() + 1) {
        ASSERT_EQ(::mkdirat(levels.back().get(), name.c_str(), 0700), 0);
        levels.emplace_back(::openat(levels.back().get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(levels.back().valid());
        relative += "/" + name;
    }
    {
        const FileDescriptor item(::openat(levels.back().get(), "item.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(::write(item.get(), "deep", 4), 4);
    }

    const TrashResult result = Trash::moveToTrash(shmDir + relative + "/item.txt", home / "Trash");
    EXPECT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.trashedPath.rfind(topTrash + "/files/item", 0), 0u) << result.trashedPath;
    EXPECT_EQ(readFile(result.trashedPath), "deep");
    EXPECT_NE(readFile(Trash::infoFileFor(result.trashedPath))
                  .find("\nPath=" + shmDir.substr(std::string("/dev/shm/").size()) + relative + "/item.txt\n"),
              std::string::npos);
    EXPECT_FALSE(exists(home / "Trash/files"));

    removeTrashed(result);
    // From the bottom up, none by its long path, before the folder itself goes.
    ::unlinkat(levels.back().get(), "item.txt", 0);
    for (std::size_t i = levels.size() - 1; i > 0; --i) {
        levels.pop_back();
        ::unlinkat(levels.back().get(), name.c_str(), AT_REMOVEDIR);
    }
}

// A folder bound at a second place ("bound volume": the mount table escapes its space), with the
// home trash on the original mount. The device is the same both ways: only the mount tells the
// two apart, and rename() never crosses from one mount to another.
class TrashBindMountTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::makeDirs(volume);
        test::makeDirs(bound);
        mount = std::make_unique<test::BindMount>(volume, bound);
        if (!mount->ok()) {
            GTEST_SKIP() << mount->reason();
        }
    }

    TempDir dir{"qnt-trash-mount-"};
    std::string home = dir / "home";
    std::string homeTrash = home + "/.local/share/Trash";
    std::string volume = dir / "volume";
    std::string bound = dir / "bound volume";
    std::string uid = std::to_string(::getuid());
    std::string ownTrash = bound + "/.Trash-" + uid;
    std::unique_ptr<test::BindMount> mount; // unmounted before dir goes
};

TEST_F(TrashBindMountTest, ItemGoesToItsMountsOwnTrash) {
    writeFile(volume + "/project/notes v1.txt", "notes");
    writeFile(volume + "/direct.txt", "direct");
    const std::string item = bound + "/project/notes v1.txt";

    const TrashResult result = Trash::moveToTrash(item, homeTrash);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(result.trashedPath, ownTrash + "/files/notes v1.txt");
    EXPECT_EQ(readFile(result.trashedPath), "notes");
    EXPECT_FALSE(exists(item));
    EXPECT_FALSE(exists(homeTrash));
    struct stat trashStat {};
    ASSERT_EQ(::lstat(ownTrash.c_str(), &trashStat), 0);
    EXPECT_TRUE(S_ISDIR(trashStat.st_mode));
    EXPECT_EQ(trashStat.st_mode & 07777, 0700u);
    // A top-level Trash records the place relative to the top of its mount.
    const std::string info = readFile(Trash::infoFileFor(result.trashedPath));
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=project/notes%20v1.txt\nDeletionDate=", 0), 0u) << info;

    // The same folder by its own path lies on the home trash's mount.
    const TrashResult direct = Trash::moveToTrash(volume + "/direct.txt", homeTrash);
    ASSERT_TRUE(direct.success) << direct.error;
    EXPECT_EQ(direct.trashedPath, homeTrash + "/files/direct.txt");

    // The Trash's own folders at the top of the bind mount are not the user's to delete.
    EXPECT_TRUE(Trash::isTrashFolderOrInside(ownTrash, homeTrash));
    EXPECT_TRUE(Trash::isTrashFolderOrInside(result.trashedPath, homeTrash));
    EXPECT_FALSE(Trash::isTrashFolderOrInside(bound + "/project", homeTrash));

    const std::optional<std::string> listing = test::trashListing(home);
    if (listing) {
        EXPECT_NE(listing->find(" " + item + "\n"), std::string::npos) << *listing;
        EXPECT_NE(listing->find(" " + volume + "/direct.txt\n"), std::string::npos) << *listing;
    }

    // Put back by hand, as the record says.
    ASSERT_EQ(::rename(result.trashedPath.c_str(), item.c_str()), 0);
    EXPECT_EQ(::unlink(Trash::infoFileFor(result.trashedPath).c_str()), 0);
    EXPECT_EQ(readFile(volume + "/project/notes v1.txt"), "notes");
    if (!listing) {
        GTEST_SKIP() << "trash-cli is not installed: its listing was not compared";
    }
}

// "$topdir/.Trash/$uid" only under a real folder with the sticky bit, as an administrator makes
// it for everyone; anything else there is passed over for "$topdir/.Trash-$uid". trash-cli lists
// the item from whichever was chosen.
TEST_F(TrashBindMountTest, SharedTrashFolderOnlyWhenItPassesTheChecks) {
    const std::string shared = bound + "/.Trash";
    const std::string elsewhere = dir / "elsewhere";
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool usesShared;
    } cases[] = {
        {"sticky folder",
         [&] {
             test::makeDirs(shared);
             ::chmod(shared.c_str(), 01777);
         },
         true},
        {"folder without the sticky bit",
         [&] {
             test::makeDirs(shared);
             ::chmod(shared.c_str(), 0777);
         },
         false},
        {"link to a sticky folder",
         [&] {
             test::makeDirs(elsewhere);
             ::chmod(elsewhere.c_str(), 01777);
             ASSERT_EQ(::symlink(elsewhere.c_str(), shared.c_str()), 0);
         },
         false},
        {"file", [&] { writeFile(shared, "not a folder"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(shared, ec);
        std::filesystem::remove_all(ownTrash, ec);
        c.prepare();
        writeFile(volume + "/x.txt", c.name);
        const TrashResult result = Trash::moveToTrash(bound + "/x.txt", homeTrash);
        ASSERT_TRUE(result.success) << result.error;
        EXPECT_EQ(result.trashedPath, (c.usesShared ? shared + "/" + uid : ownTrash) + "/files/x.txt");
        EXPECT_EQ(readFile(result.trashedPath), c.name);
        EXPECT_EQ(entryCount(elsewhere), 0u);
        if (const auto listing = test::trashListing(home)) {
            EXPECT_NE(listing->find(" " + bound + "/x.txt\n"), std::string::npos) << *listing;
        }
    }
}

// Where the mount's Trash cannot be used the item stays where it was, and the result names the
// Trash folder and why: the home trash on another mount is no way out.
TEST_F(TrashBindMountTest, UnusableTrashLeavesTheItem) {
    const std::string readOnly = dir / "read-only";
    const std::string elsewhere = dir / "elsewhere";
    test::makeDirs(readOnly);
    const test::BindMount readOnlyMount(volume, readOnly, true);
    ASSERT_TRUE(readOnlyMount.ok()) << readOnlyMount.reason();
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string item;
        std::string trashFolder;
        int error;
        bool unprivileged;
    } cases[] = {
        {"read-only mount", [] {}, readOnly + "/item.txt", readOnly + "/.Trash-" + uid, EROFS, false},
        {"link in place of the Trash",
         [&] {
             test::makeDirs(elsewhere);
             ASSERT_EQ(::symlink(elsewhere.c_str(), ownTrash.c_str()), 0);
         },
         bound + "/item.txt", ownTrash, ELOOP, false},
        {"Trash of another user",
         [&] {
             test::makeDirs(ownTrash);
             ASSERT_EQ(::chown(ownTrash.c_str(), 65534, 65534), 0);
         },
         bound + "/item.txt", ownTrash, EPERM, false},
        {"file in place of the Trash", [&] { writeFile(ownTrash, "not a folder"); }, bound + "/item.txt", ownTrash,
         ENOTDIR, false},
        // A user's folder on a mount whose top only root may write to.
        {"top folder not writable",
         [&] {
             test::makeDirs(volume + "/user");
             writeFile(volume + "/user/item.txt", "item");
             ASSERT_EQ(::chown((volume + "/user").c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chown((volume + "/user/item.txt").c_str(), 65534, 65534), 0);
             ASSERT_EQ(::chmod(volume.c_str(), 0755), 0);
         },
         bound + "/user/item.txt", bound + "/.Trash-65534", EACCES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove(ownTrash, ec);
        std::filesystem::remove_all(elsewhere, ec);
        if (!exists(volume + "/item.txt")) {
            writeFile(volume + "/item.txt", "item");
        }
        c.prepare();
        const std::string homeTrashOfUser = c.unprivileged ? dir / "nobody/Trash" : homeTrash;
        const auto attempt = [&] {
            const TrashResult result = Trash::moveToTrash(c.item, homeTrashOfUser);
            return std::to_string(result.success) + " " + std::to_string(result.error) + " " + result.trashFolder +
                   "|" + result.unusableTrashOn;
        };
        const std::string outcome = c.unprivileged ? test::runUnprivileged(attempt) : attempt();
        EXPECT_EQ(outcome, "0 " + std::to_string(c.error) + " " + c.trashFolder + "|");
        EXPECT_EQ(readFile(c.item), "item");
        EXPECT_FALSE(exists(homeTrashOfUser));
        EXPECT_EQ(entryCount(elsewhere), 0u);
    }
}

// A top folder that others may pass through but neither list nor write (mode 0711) still holds
// the Trash of theirs an administrator made there, private or in the shared sticky ".Trash": it is
// used, and what it holds stays.
TEST_F(TrashBindMountTest, ATopFolderOthersMayOnlyPassThroughHoldsTheirTrash) {
    const struct {
        const char* name;
        std::string trash; // relative to the top
        std::string madeFirst;
    } cases[] = {
        {"own Trash", ".Trash-65534", ""},
        {"shared sticky Trash", ".Trash/65534", ".Trash"},
    };
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        std::filesystem::remove_all(volume + "/.Trash-65534", ec);
        std::filesystem::remove_all(volume + "/.Trash", ec);
        if (!c.madeFirst.empty()) {
            test::makeDirs(volume + "/" + c.madeFirst);
            ASSERT_EQ(::chmod((volume + "/" + c.madeFirst).c_str(), 01777), 0);
        }
        writeFile(volume + "/" + c.trash + "/files/earlier.txt", "earlier");
        writeFile(volume + "/user/item.txt", "item");
        ASSERT_EQ(
            Process::run({"/bin/chown", "-R", "65534:65534", volume + "/" + c.trash, volume + "/user"}).exitStatus, 0);
        ASSERT_EQ(::chmod((volume + "/" + c.trash).c_str(), 0700), 0);
        ASSERT_EQ(::chmod(volume.c_str(), 0711), 0);

        const std::string outcome = test::runUnprivileged([&] {
            const TrashResult result = Trash::moveToTrash(bound + "/user/item.txt", dir / "nobody/Trash");
            return std::to_string(result.success) + " " + std::to_string(result.error) + " " + result.trashedPath +
                   "|" + result.unusableTrashOn;
        });
        EXPECT_EQ(outcome, "1 0 " + bound + "/" + c.trash + "/files/item.txt|");
        EXPECT_EQ(readFile(volume + "/" + c.trash + "/files/item.txt"), "item");
        EXPECT_EQ(readFile(volume + "/" + c.trash + "/files/earlier.txt"), "earlier");
        EXPECT_FALSE(exists(dir / "nobody"));
        ASSERT_EQ(::chmod(volume.c_str(), 0755), 0);
    }
}

} // namespace
} // namespace qnt
