// Deletion where other mounts are in the way: mounted inside or at the item, a folder of a system
// place mounted a second time inside the home, and no mount known at all. The mounts are real
// (the suite runs as root in CI) and live in the test process's own mount namespace.
#include "DeletionTestSupport.h"
#include "l10n/L10n.h"
#include "platform/FileDescriptor.h"
#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/Process.h"

#include "../platform/TrashMounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::writeFile;

// The refusal of an item that is also the protected system place named.
std::string isProtected(const std::string& place) {
    return L10n::format("该项目也是「%@」：%@", {place, L10n::t("系统保护路径，无法删除")});
}

std::string mountedText(const std::string& mountPoint) {
    return L10n::format("「%@」处挂载着另一个文件系统或文件夹，其中的内容未被改动；请先卸载它", {mountPoint});
}

// A folder holding a bind mount of a folder elsewhere, one holding a memory file system three
// levels down, and a file with another file bound over it.
class MountedInsideTest : public DeletionFixture {
protected:
    void SetUp() override {
        DeletionFixture::SetUp();
        writeFile(elsewhere + "/a.txt", "a");
        writeFile(elsewhere + "/sub/b.txt", "b");
        writeFile(home + "/holder/own.txt", "own");
        test::makeDirs(bound);
        writeFile(home + "/other/own.txt", "own");
        test::makeDirs(memory);
        writeFile(fileMount, "covered");
    }

    // Mounts all three; false (with the reason in skipReason) where mounting is not permitted.
    bool mountAll() {
        bind.emplace(elsewhere, bound);
        if (!bind->ok()) {
            skipReason = bind->reason();
            return false;
        }
        memoryMount.emplace(memory);
        fileBind.emplace(elsewhere + "/a.txt", fileMount);
        EXPECT_TRUE(memoryMount->ok()) << memoryMount->reason();
        EXPECT_TRUE(fileBind->ok()) << fileBind->reason();
        writeFile(memory + "/m.txt", "in memory");
        return memoryMount->ok() && fileBind->ok();
    }

    std::string elsewhere = dir / "elsewhere";
    std::string bound = home + "/holder/bound volume";
    std::string memory = home + "/other/deep/er/memory";
    std::string fileMount = home + "/file-mount";
    std::string skipReason;
    // Declared after dir: detached before the folder is cleaned away.
    std::optional<test::BindMount> bind;
    std::optional<test::MemoryMount> memoryMount;
    std::optional<test::BindMount> fileBind;
};

// A mount point, a folder that holds one at any depth, and a file mounted over: nothing is moved or
// removed in either mode, the message names the mount, and the administrator is never asked.
TEST_F(MountedInsideTest, MountsAtOrInsideTheItemAreLeftWhole) {
    if (!mountAll()) {
        GTEST_SKIP() << skipReason;
    }
    const struct {
        std::string item;
        std::string mountPoint;
    } rows[] = {
        {home + "/holder", bound}, {home + "/other", memory}, {bound, bound}, {memory, memory}, {fileMount, fileMount},
    };
    adminAnswer = "";
    const Tree before = snapshot(dir.path()); // through the mounts: their files are in it
    ASSERT_EQ(before.at("home/holder/bound volume/sub/b.txt"), "file:b");
    ASSERT_EQ(before.at("home/other/deep/er/memory/m.txt"), "file:in memory");
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            const DeletionOutcome outcome = run({row.item}, mode, true).front();
            EXPECT_FALSE(outcome.success);
            EXPECT_EQ(outcome.message, mountedText(row.mountPoint));
            EXPECT_EQ(snapshot(dir.path()), before);
        }
    }
    EXPECT_TRUE(adminCalls.empty());
    EXPECT_TRUE(finderCalls.empty());
}

// Where the mount table says nothing (it cannot be read, or a mount came after it was read), the
// removal still never enters a mount: the rest of the folder goes, the mounted files all stay,
// and the message names the mount. A mount point itself is told by the kernel.
TEST_F(MountedInsideTest, TheRemovalNeverEntersAMountTheTableDidNotShow) {
    if (!mountAll()) {
        GTEST_SKIP() << skipReason;
    }
    environment.mountTable = [] { return std::optional<std::vector<Mount>>(); };
    const Tree elsewhereBefore = snapshot(elsewhere);
    const auto partly = [](const std::string& mountPoint) {
        return L10n::format("文件夹只删除了一部分：%@", {mountedText(mountPoint)});
    };
    EXPECT_EQ(run({bound}, DeletionMode::trash).front().message, mountedText(bound));
    EXPECT_EQ(run({memory}, DeletionMode::permanent).front().message, mountedText(memory));

    const DeletionOutcome holder = run({home + "/holder"}, DeletionMode::permanent).front();
    EXPECT_FALSE(holder.success);
    EXPECT_EQ(holder.message, partly(bound));
    EXPECT_EQ(snapshot(home + "/holder"), (Tree{{"bound volume", "dir"},
                                                {"bound volume/a.txt", "file:a"},
                                                {"bound volume/sub", "dir"},
                                                {"bound volume/sub/b.txt", "file:b"}}));

    const DeletionOutcome other = run({home + "/other"}, DeletionMode::permanent).front();
    EXPECT_FALSE(other.success);
    EXPECT_EQ(other.message, partly(memory));
    EXPECT_EQ(snapshot(home + "/other"), (Tree{{"deep", "dir"},
                                               {"deep/er", "dir"},
                                               {"deep/er/memory", "dir"},
                                               {"deep/er/memory/m.txt", "file:in memory"}}));
    EXPECT_EQ(snapshot(elsewhere), elsewhereBefore);
}

// A file with another bound over it, inside a folder removed while the table shows no mount: the
// removal stops at it, the rest goes, and the message names the mount at that very entry (the
// kernel answers "busy" there, which would blame an application).
TEST_F(MountedInsideTest, AMountAtAnEntryOfTheWalkIsNamed) {
    writeFile(home + "/files/covered.txt", "covered");
    writeFile(home + "/files/plain.txt", "plain");
    const test::BindMount over(elsewhere + "/a.txt", home + "/files/covered.txt");
    if (!over.ok()) {
        GTEST_SKIP() << over.reason();
    }
    environment.mountTable = [] { return std::optional<std::vector<Mount>>(); };
    const DeletionOutcome outcome = run({home + "/files"}, DeletionMode::permanent).front();
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, L10n::format("文件夹只删除了一部分：%@", {mountedText(home + "/files/covered.txt")}));
    EXPECT_EQ(snapshot(home + "/files"), (Tree{{"covered.txt", "file:a"}}));
    EXPECT_EQ(snapshot(elsewhere), (Tree{{"a.txt", "file:a"}, {"sub", "dir"}, {"sub/b.txt", "file:b"}}));
}

// A mount made inside a folder after the batch read the mount table, before the folder's turn:
// the folder is judged by the table as it is at its turn, and neither moved with the mount in it
// nor emptied around it.
TEST_F(DeletionFixture, AMountMadeDuringABatchStopsTheFolderItLandsIn) {
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        SCOPED_TRACE(modeName(mode));
        writeFile(home + "/first/a.txt", "a");
        writeFile(home + "/second/own.txt", "own");
        test::makeDirs(home + "/second/inner");
        std::optional<test::MemoryMount> late;
        int reads = 0;
        environment.mountTable = [&] {
            auto table = MountTable::current();
            if (++reads == 1) {
                late.emplace(home + "/second/inner");
            }
            return table;
        };
        const auto outcomes = run({home + "/first", home + "/second"}, mode);
        if (!late->ok()) {
            GTEST_SKIP() << late->reason();
        }
        writeFile(home + "/second/inner/m.txt", "in memory");
        EXPECT_TRUE(outcomes[0].success);
        EXPECT_FALSE(outcomes[1].success);
        EXPECT_EQ(outcomes[1].message, mountedText(home + "/second/inner"));
        EXPECT_EQ(snapshot(home + "/second"),
                  (Tree{{"inner", "dir"}, {"inner/m.txt", "file:in memory"}, {"own.txt", "file:own"}}));
    }
}

// Runs the administrator's command (as root, for real) that a permanent deletion of "old tree"
// asks for, with a mount made afterwards inside it or at it: the command stops before removing
// anything. With nothing mounted it removes the tree.
TEST_F(DeletionFixture, TheAdministratorsCommandLeavesMountsWhole) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "running the administrator's command needs root";
    }
    const std::string tree = home + "/locked/old tree";
    const std::string elsewhere = dir / "elsewhere";
    writeFile(tree + "/own.txt", "own");
    test::makeDirs(tree + "/bound volume");
    test::makeDirs(tree + "/memory");
    writeFile(elsewhere + "/a.txt", "a");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((home + "/locked").c_str(), 0555), 0);

    // What an unprivileged user's deletion hands to the administrator, before anything is mounted.
    const std::vector<std::string> command = administratorCommandFor(tree);
    ASSERT_FALSE(command.empty());

    {
        const test::BindMount bind(elsewhere, tree + "/bound volume");
        if (!bind.ok()) {
            GTEST_SKIP() << bind.reason();
        }
        const test::MemoryMount memory(tree + "/memory");
        ASSERT_TRUE(memory.ok()) << memory.reason();
        writeFile(tree + "/memory/m.txt", "in memory");
        const Tree before = snapshot(dir.path());
        EXPECT_NE(Process::run(command).exitStatus, 0);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    {
        const test::BindMount itself(elsewhere, tree);
        ASSERT_TRUE(itself.ok()) << itself.reason();
        const Tree before = snapshot(dir.path());
        EXPECT_NE(Process::run(command).exitStatus, 0);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    EXPECT_EQ(Process::run(command).exitStatus, 0);
    EXPECT_FALSE(exists(tree));
    EXPECT_EQ(snapshot(elsewhere), (Tree{{"a.txt", "file:a"}}));
}

// Protection judges where an item really is: a folder of a system place mounted a second time
// inside the home shows that place, and its items are refused as protected before anything is
// tried (a read-only bind would otherwise answer "read-only"). A folder of the user's own bound
// the same way stays the user's, and so does a home folder that is itself bound from a system
// place.
TEST_F(DeletionFixture, AnItemIsJudgedWhereItsFolderIsMountedToo) {
    const ProtectedScratch scratch;
    const ProtectedScratch varTmp("/var/tmp");
    if (scratch.path().empty() || varTmp.path().empty()) {
        GTEST_SKIP() << "no /dev/shm or /var/tmp to stand for protected places";
    }
    writeFile(scratch.path() + "/f", "victim");
    writeFile(scratch.path() + "/sub/f", "deeper victim");
    writeFile(dir / "plain/f", "mine");
    writeFile(varTmp.path() + "/home/file.txt", "mine too");
    for (const char* view : {"etc view", "root view", "shm view", "plain view"}) {
        test::makeDirs(home + "/" + view);
    }
    test::makeDirs(dir / "bound home");
    const test::BindMount etc("/etc", home + "/etc view", true);
    if (!etc.ok()) {
        GTEST_SKIP() << etc.reason();
    }
    const test::BindMount root("/", home + "/root view", true);
    const test::BindMount shm(scratch.path(), home + "/shm view");
    const test::BindMount plain(dir / "plain", home + "/plain view");
    const test::BindMount boundHome(varTmp.path() + "/home", dir / "bound home");
    ASSERT_TRUE(root.ok() && shm.ok() && plain.ok() && boundHome.ok());

    const struct {
        std::string home;
        std::string item;
        std::optional<std::string> reason; // none: the item goes
    } rows[] = {
        {home, home + "/etc view/passwd", isProtected("/etc/passwd")},
        {home, home + "/root view/etc/passwd", isProtected("/etc/passwd")},
        {home, home + "/shm view/f", isProtected(scratch.path() + "/f")},
        {home, home + "/shm view/sub", isProtected(scratch.path() + "/sub")},
        {home, home + "/plain view/f", std::nullopt},
        {dir / "bound home", dir / "bound home/file.txt", std::nullopt},
    };
    const Tree scratchBefore = snapshot(scratch.path());
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        writeFile(dir / "plain/f", "mine");
        writeFile(varTmp.path() + "/home/file.txt", "mine too");
        for (const auto& row : rows) {
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            environment.home = row.home;
            EXPECT_EQ(DeletionService::judgePlace(row.item, environment).reason, row.reason);
            const DeletionOutcome outcome = run({row.item}, mode, true).front();
            EXPECT_EQ(outcome.success, !row.reason);
            EXPECT_EQ(outcome.message, row.reason);
            EXPECT_EQ(exists(row.item), row.reason.has_value());
        }
    }
    EXPECT_EQ(snapshot(scratch.path()), scratchBefore);
    EXPECT_TRUE(exists("/etc/passwd"));
    EXPECT_TRUE(adminCalls.empty());
}

// A memory file system mounted in the home, one of its folders bound at a protected place: the same
// files are refused under both names, and so is a folder that holds what the protected place shows;
// what lies beside them stays the user's. The inspector's judgement says the same, and so does one
// judge of them all as a list.
TEST_F(DeletionFixture, AFileSystemBoundAtAProtectedPlaceIsProtectedUnderEveryName) {
    const ProtectedScratch varTmp("/var/tmp");
    if (varTmp.path().empty()) {
        GTEST_SKIP() << "no /var/tmp to stand for a protected place";
    }
    const std::string top = home + "/top";
    test::makeDirs(top);
    const test::MemoryMount memory(top);
    if (!memory.ok()) {
        GTEST_SKIP() << memory.reason();
    }
    writeFile(top + "/sub/victim", "victim");
    writeFile(top + "/a/sub/deeper", "deeper victim");
    writeFile(top + "/mine.txt", "mine");
    test::makeDirs(varTmp.path() + "/sub");
    test::makeDirs(varTmp.path() + "/a-sub");
    const test::BindMount sub(top + "/sub", varTmp.path() + "/sub");
    const test::BindMount aSub(top + "/a/sub", varTmp.path() + "/a-sub");
    if (!sub.ok() || !aSub.ok()) {
        GTEST_SKIP() << sub.reason() << aSub.reason();
    }
    const std::string protectedText = L10n::t("系统保护路径，无法删除");
    const struct {
        std::string item;
        std::optional<std::string> reason;
    } rows[] = {
        {top + "/sub/victim", isProtected(varTmp.path() + "/sub/victim")},
        {varTmp.path() + "/sub/victim", protectedText},
        {top + "/sub", isProtected(varTmp.path() + "/sub")},
        {top + "/a", L10n::format("该项目中的内容也显示在「%@」：%@", {varTmp.path() + "/a-sub", protectedText})},
        {top + "/a/sub/deeper", isProtected(varTmp.path() + "/a-sub/deeper")},
    };
    adminAnswer = "";
    const Tree before = snapshot(top);
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        const DeletionService::PlaceRefusal listed = DeletionService::listRefusal(environment);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            EXPECT_EQ(DeletionService::judgePlace(row.item, environment).reason, row.reason);
            EXPECT_EQ(listed(row.item), row.reason);
            const DeletionOutcome outcome = run({row.item}, mode, true).front();
            EXPECT_FALSE(outcome.success);
            EXPECT_EQ(outcome.message, row.reason);
            EXPECT_EQ(snapshot(top), before);
        }
    }
    EXPECT_EQ(DeletionService::judgePlace(top + "/mine.txt", environment).reason, std::nullopt);
    EXPECT_TRUE(run({top + "/mine.txt"}, DeletionMode::permanent).front().success);
    EXPECT_TRUE(adminCalls.empty());
    EXPECT_TRUE(finderCalls.empty());
}

// A place that a later mount covers shows what lies on top of it, not what it showed before: the
// home folder bound at a place that a bind of one of its own folders then covers, and a folder of
// the user's bound at a protected place that a memory file system then covers. Each item is judged
// by what the places show now, and goes.
TEST_F(DeletionFixture, APlaceALaterMountCoversIsNotJudgedAsWhatItShowedBefore) {
    const ProtectedScratch scratch;
    if (scratch.path().empty()) {
        GTEST_SKIP() << "no /dev/shm to stand for a protected place";
    }
    const std::string seen = dir / "home seen here";
    const std::string top = home + "/top";
    const std::string shown = scratch.path() + "/shown";
    for (const std::string& folder : {seen, top, shown}) {
        test::makeDirs(folder);
    }
    writeFile(home + "/plain/f", "mine");
    const test::BindMount homeSeen(home, seen);
    if (!homeSeen.ok()) {
        GTEST_SKIP() << homeSeen.reason();
    }
    const test::MemoryMount memory(top);
    ASSERT_TRUE(memory.ok()) << memory.reason();
    writeFile(top + "/sub/f", "in memory");
    const test::BindMount plainShown(home + "/plain", shown);
    ASSERT_TRUE(plainShown.ok()) << plainShown.reason();
    // Judged before the covers, as before them: the refusals that the covers make untrue.
    EXPECT_EQ(DeletionService::judgePlace(top + "/sub", environment).reason, std::nullopt);
    EXPECT_EQ(DeletionService::judgePlace(home + "/plain/f", environment).reason, isProtected(shown + "/f"));

    const test::BindMount subOverSeen(top + "/sub", seen);
    const test::MemoryMount overShown(shown);
    ASSERT_TRUE(subOverSeen.ok() && overShown.ok()) << subOverSeen.reason() << overShown.reason();
    for (const std::string& item : {top + "/sub", home + "/plain/f"}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(DeletionService::judgePlace(item, environment).reason, std::nullopt);
        EXPECT_EQ(DeletionService::listRefusal(environment)(item), std::nullopt);
        const DeletionOutcome outcome = run({item}, DeletionMode::trash).front();
        EXPECT_TRUE(outcome.success) << outcome.message.value_or("");
        EXPECT_FALSE(exists(item));
    }
}

// The path realPath (on mount) has inside its file system.
std::string inFileSystem(const Mount& mount, const std::string& realPath) {
    const std::string below = mount.mountPoint == "/" ? realPath : realPath.substr(mount.mountPoint.size());
    return mount.root == "/" ? below : mount.root + below;
}

// The mount table as it is, with mounts added that show folders of the fixture's own file system
// at other places: a bind of "/etc", a subvolume "@" that "/" shows (the top level being where the
// fixture lies; its "etc" is what the bind covers), a sub-folder shown inside a protected place. Nothing is mounted;
// only the table says so. One judge takes the whole list, as a page takes a search's files: it refuses exactly what
// deleting each item refuses, in the same words, and reads the table once for the list, folders included.
TEST_F(DeletionFixture, AListRefusesWhatTheDeletionRefusesUnderEveryMount) {
    const auto current = MountTable::current();
    const std::string realHome = realPath(home);
    const FileDescriptor homeFd(::open(realHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const Mount* own = current ? MountTable::of(*current, homeFd.get(), realHome) : nullptr;
    if (own == nullptr) {
        GTEST_SKIP() << "the mount table does not show where the fixture lies";
    }
    const std::string shownInShm = "/dev/shm/qnt-never-mounted";
    std::vector<Mount> table = *current;
    long long id = 0;
    for (const Mount& mount : table) {
        id = std::max(id, mount.id);
    }
    const Mount base = *own;
    for (const auto& [folder, mountPoint] : std::vector<std::pair<std::string, std::string>>{
             {"/etc view", "/etc"}, {"/top/@", "/"}, {"/shm/sub", shownInShm}}) {
        table.push_back({++id, base.device, inFileSystem(base, realHome + folder), mountPoint});
    }
    int reads = 0;
    environment.mountTable = [&] {
        ++reads;
        return std::optional<std::vector<Mount>>(table);
    };
    const std::string protectedText = L10n::t("系统保护路径，无法删除");
    const struct {
        std::string item;
        std::optional<std::string> reason; // none: the item goes
    } rows[] = {
        {home + "/etc view/qnt-example.conf", isProtected("/etc/qnt-example.conf")},
        {home + "/top/@/usr/qnt-example.conf", isProtected("/usr/qnt-example.conf")},
        {home + "/top/@/usr", L10n::format("该项目也是「%@」：%@", {"/usr", L10n::t("系统目录，禁止删除。")})},
        {home + "/shm/sub/f", isProtected(shownInShm + "/f")},
        {home + "/shm", L10n::format("该项目中的内容也显示在「%@」：%@", {shownInShm, protectedText})},
        {home + "/top/@/home/u/f", std::nullopt},
        {home + "/top/mine.txt", std::nullopt},
    };
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const char* file : {"/etc view/qnt-example.conf", "/top/@/usr/qnt-example.conf", "/shm/sub/f",
                                 "/top/@/home/u/f", "/top/mine.txt"}) {
            writeFile(home + file, file);
        }
        reads = 0;
        const DeletionService::PlaceRefusal refusal = DeletionService::listRefusal(environment);
        std::vector<std::optional<std::string>> listed;
        for (const auto& row : rows) {
            listed.push_back(refusal(row.item));
        }
        EXPECT_EQ(reads, 1);
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            const auto& row = rows[i];
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            EXPECT_EQ(listed[i], row.reason);
            const DeletionOutcome outcome = run({row.item}, mode).front();
            EXPECT_EQ(outcome.success, !row.reason);
            EXPECT_EQ(outcome.message, row.reason);
            EXPECT_EQ(exists(row.item), row.reason.has_value());
        }
    }
    EXPECT_TRUE(adminCalls.empty());
}

class NoMountTest : public DeletionFixture, public ::testing::WithParamInterface<DeletionMode> {};

// Where no mount in the table holds the item (a chroot whose "/" is not a mount point), or the
// table cannot be read at all, both modes still work: the home trash takes the item.
TEST_P(NoMountTest, WorksWhereNoMountHoldsTheItem) {
    const std::vector<std::optional<std::vector<Mount>>> tables{
        std::nullopt,
        MountTable::parse("21 27 0:20 / /proc rw,relatime - proc proc rw\n"),
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table ? "a table without the item's mount" : "no table");
        environment.mountTable = [&table] { return table; };
        writeFile(home + "/file.txt", "file");
        const DeletionOutcome outcome = run({home + "/file.txt"}, GetParam()).front();
        EXPECT_TRUE(outcome.success) << outcome.message.value_or("");
        EXPECT_FALSE(exists(home + "/file.txt"));
        if (GetParam() == DeletionMode::trash) {
            ASSERT_TRUE(outcome.trashedURL.has_value());
            EXPECT_EQ(outcome.trashedURL->rfind(trash + "/files/file", 0), 0u) << *outcome.trashedURL;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, NoMountTest, ::testing::Values(DeletionMode::trash, DeletionMode::permanent),
                         [](const auto& info) { return std::string(modeName(info.param)); });

} // namespace
} // namespace qnt
