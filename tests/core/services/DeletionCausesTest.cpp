// A failed deletion names its real cause: which Trash folder and why, a full disk, a file marked
// immutable or append-only; the item is left as it was.
#include "DeletionTestSupport.h"
#include "l10n/L10n.h"
#include "platform/FileDescriptor.h"
#include "platform/Process.h"

#include "../platform/TrashMounts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::writeFile;

// Sets an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) on path for the object's lifetime.
class FileFlag {
public:
    FileFlag(std::string path, int flag) : m_path(std::move(path)), m_flag(flag) {
        if (!change(true)) {
            m_reason = "cannot mark " + m_path + ": " + std::strerror(errno);
        }
    }
    ~FileFlag() {
        if (m_reason.empty()) {
            (void)change(false);
        }
    }
    FileFlag(const FileFlag&) = delete;
    FileFlag& operator=(const FileFlag&) = delete;

    [[nodiscard]] const std::string& reason() const { return m_reason; }

private:
    bool change(bool set) {
        const FileDescriptor fd(::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        int flags = 0;
        if (!fd.valid() || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) {
            return false;
        }
        flags = set ? (flags | m_flag) : (flags & ~m_flag);
        return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
    }

    std::string m_path;
    int m_flag;
    std::string m_reason;
};

std::string trashText(const char* key, const std::string& folder) {
    return L10n::format(key, {folder});
}

// Fills the disk that holds folder to the last block.
void fillUp(const std::string& folder) {
    const FileDescriptor filler(::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(filler.valid());
    const std::string block(4096, 'f');
    while (::write(filler.get(), block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
}

// Whether any Trash record lies below root.
bool holdsARecord(const std::string& root) {
    for (const auto& [path, kind] : snapshot(root)) {
        if (path.ends_with(".trashinfo")) {
            return true;
        }
    }
    return false;
}

// The Trash's side fails: the item stays where it is, no record is left, and the message names
// the Trash folder and why, never the item's permissions or a mount.
TEST_F(DeletionFixture, EachTrashFailureNamesTheTrashAndWhy) {
    const std::string elsewhere = dir / "elsewhere";
    const char* const notAFolder = "无法创建废纸篓文件夹「%@」：它的路径上有不是文件夹的项目，项目未被移动";
    const char* const notWritable = "没有权限创建或写入废纸篓文件夹「%@」，项目未被移动";
    const char* const notOurs = "废纸篓文件夹「%@」是一个链接或属于其他用户，无法使用，项目未被移动";
    struct Row {
        std::string what;
        std::function<void()> prepare;
        std::string expected;
        std::optional<std::string> dataHome; // XDG_DATA_HOME, with the home trash taken from it
        bool asNobody = false;               // as root; else the account's own mode bits shut it out
        bool needsRoot = false;              // to give a folder to another account
    };
    const std::vector<Row> rows{
        {"the data folder is a file", [&] { writeFile(dir / "data-file", "x"); },
         trashText(notAFolder, dir / "data-file/Trash"), dir / "data-file", false},
        {"the Trash is a file", [&] { writeFile(trash, "x"); }, trashText(notAFolder, trash), std::nullopt, false},
        {"files is a file", [&] { writeFile(trash + "/files", "x"); }, trashText(notAFolder, trash + "/files"),
         std::nullopt, false},
        {"files is a link",
         [&] {
             test::makeDirs(trash);
             test::makeDirs(elsewhere);
             ASSERT_EQ(::symlink(elsewhere.c_str(), (trash + "/files").c_str()), 0);
         },
         trashText(notOurs, trash + "/files"), std::nullopt, false},
        {"info belongs to another user",
         [&] {
             test::makeDirs(trash + "/info");
             ASSERT_EQ(::chown((trash + "/info").c_str(), 65534, 65534), 0);
         },
         trashText(notOurs, trash + "/info"), std::nullopt, false, true},
        {"files cannot be written to",
         [&] {
             test::makeDirs(trash + "/files");
             if (::getuid() == 0) {
                 ASSERT_EQ(Process::run({"/bin/chown", "-R", "65534:65534", trash}).exitStatus, 0);
             }
             ASSERT_EQ(::chmod((trash + "/files").c_str(), 0500), 0);
         },
         trashText(notWritable, trash + "/files"), std::nullopt, true},
    };
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    std::vector<std::string> needRoot;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && ::getuid() != 0) {
            needRoot.push_back(row.what);
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(trash, ignored);
        std::filesystem::remove_all(elsewhere, ignored);
        row.prepare();
        const test::ScopedEnvironment dataHome("XDG_DATA_HOME", row.dataHome);
        environment.trashRoot = row.dataHome ? std::string() : trash;
        const auto attempt = [&] {
            const DeletionOutcome outcome = run({home + "/file.txt"}, DeletionMode::trash).front();
            return std::string(outcome.success ? "ok" : "failed") + "|" + outcome.message.value_or("-");
        };
        EXPECT_EQ(row.asNobody ? test::runUnprivileged(attempt) : attempt(), "failed|" + row.expected);
        EXPECT_EQ(snapshot(home).at("file.txt"), "file:file");
        EXPECT_FALSE(holdsARecord(dir.path()));
        EXPECT_TRUE(snapshot(elsewhere).empty());
    }
    if (!needRoot.empty()) {
        GTEST_SKIP() << "needs root to give a folder to another account: " << needRoot.front();
    }
}

// On a full disk the move fails before anything moves, without a record cut short, and names the
// Trash folder that could not be written.
TEST_F(DeletionFixture, AFullDiskMovesNothingAndLeavesNoRecord) {
    const std::string small = dir / "small";
    test::makeDirs(small);
    const test::MemoryMount disk(small, "size=64k");
    if (!disk.ok()) {
        GTEST_SKIP() << disk.reason();
    }
    writeFile(small + "/item.txt", "item");
    ASSERT_NO_FATAL_FAILURE(fillUp(small));
    const DeletionOutcome outcome = run({small + "/item.txt"}, DeletionMode::trash).front();
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, trashText("无法写入废纸篓文件夹「%@」：所在磁盘已满（或磁盘配额已用完），项目未被移动",
                                         small + "/.Trash-" + std::to_string(::getuid()) + "/info"));
    EXPECT_EQ(snapshot(small).at("item.txt"), "file:item");
    EXPECT_FALSE(holdsARecord(small));
    EXPECT_FALSE(holdsARecord(trash));
}

// Where only the home trash's side cannot be written (its files or info folder bound read-only, or
// on a full disk of its own) while the item's disk takes changes, the message names that Trash
// folder and what keeps it from being written, not the item's disk; a folder that holds the Trash
// is named as such. The item stays, with no record and nothing made inside it.
TEST_F(DeletionFixture, ATrashFolderThatCannotBeWrittenIsNamedNotTheItemsDisk) {
    const std::string localTrash = home + "/.local/share/Trash";
    const auto readOnly = [](const std::string& folder) {
        return trashText("无法写入废纸篓文件夹「%@」：它位于只读的磁盘或挂载上，项目未被移动", folder);
    };
    struct Row {
        std::string what;
        std::function<std::unique_ptr<test::ScopedMount>()> attach;
        std::vector<std::string> items;
        std::string trashRoot;
        std::string expected;
    };
    const std::vector<Row> rows{
        {"files bound read-only",
         [&] { return std::make_unique<test::BindMount>(trash + "/files", trash + "/files", true); },
         {"file.txt", "folder"},
         trash,
         readOnly(trash + "/files")},
        {"info bound read-only",
         [&] { return std::make_unique<test::BindMount>(trash + "/info", trash + "/info", true); },
         {"file.txt", "folder"},
         trash,
         readOnly(trash + "/info")},
        {"info on a full disk of its own",
         [&] {
             auto disk = std::make_unique<test::MemoryMount>(trash + "/info", "size=64k");
             if (disk->ok()) {
                 fillUp(trash + "/info");
             }
             return disk;
         },
         {"file.txt", "folder"},
         trash,
         trashText("无法写入废纸篓文件夹「%@」：所在磁盘已满（或磁盘配额已用完），项目未被移动", trash + "/info")},
        {"the folder holds the Trash",
         [] { return std::unique_ptr<test::ScopedMount>(); },
         {".local"},
         localTrash,
         trashText("废纸篓文件夹「%@」位于该项目之内，不能把该项目移到废纸篓，项目未被移动", localTrash)},
    };
    test::makeDirs(trash + "/files");
    test::makeDirs(trash + "/info");
    writeFile(home + "/.local/state/kept.txt", "kept");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto attached = row.attach();
        if (attached && !attached->ok()) {
            GTEST_SKIP() << attached->reason();
        }
        environment.trashRoot = row.trashRoot;
        for (const std::string& item : row.items) {
            const Tree before = snapshot(home + "/" + item);
            const DeletionOutcome outcome = run({home + "/" + item}, DeletionMode::trash).front();
            EXPECT_FALSE(outcome.success) << item;
            EXPECT_EQ(outcome.message, row.expected) << item;
            EXPECT_EQ(snapshot(home + "/" + item), before) << item;
        }
        EXPECT_FALSE(holdsARecord(dir.path()));
        EXPECT_EQ(test::entriesOf(trash + "/files"), std::vector<std::string>{});
    }
    EXPECT_EQ(test::entriesOf(home + "/.local"), std::vector<std::string>{"state"});
}

// A file marked immutable or append-only, or a folder so marked that holds it, is named with its
// mark in both modes, and the administrator (who cannot remove it either) is not asked.
TEST_F(DeletionFixture, MarkedItemsAreNamedWithTheirMark) {
    // clang-format off
    const auto immutable = [](const std::string& path) {
        return L10n::format("「%@」被标记为不可更改（chattr +i）：无法删除、移动或更改它及其中的内容，管理员也不例外；请先去掉该标记（chattr -i）", {path});
    };
    const auto appendOnly = [](const std::string& path) {
        return L10n::format("「%@」被标记为只可追加（chattr +a）：无法删除或移动它及其中的内容，管理员也不例外；请先去掉该标记（chattr -a）", {path});
    };
    // clang-format on
    writeFile(home + "/fixed.txt", "fixed");
    writeFile(home + "/log.txt", "log");
    writeFile(home + "/append/x.txt", "x");
    writeFile(home + "/tree/a.txt", "a");
    writeFile(home + "/tree/sub/x.txt", "x");
    test::makeDirs(trash + "/files");
    struct Row {
        std::string item;
        std::vector<std::pair<std::string, int>> flags;
        std::vector<DeletionMode> modes;
        std::string expected;
    };
    const std::vector<Row> rows{
        {home + "/fixed.txt",
         {{home + "/fixed.txt", FS_IMMUTABLE_FL}},
         {DeletionMode::trash, DeletionMode::permanent},
         immutable(home + "/fixed.txt")},
        {home + "/log.txt",
         {{home + "/log.txt", FS_APPEND_FL}},
         {DeletionMode::trash, DeletionMode::permanent},
         appendOnly(home + "/log.txt")},
        {home + "/append/x.txt",
         {{home + "/append", FS_APPEND_FL}},
         {DeletionMode::trash, DeletionMode::permanent},
         appendOnly(home + "/append")},
        {home + "/tree",
         {{home + "/tree/sub/x.txt", FS_IMMUTABLE_FL}},
         {DeletionMode::permanent},
         L10n::format("文件夹只删除了一部分：%@", {immutable(home + "/tree/sub/x.txt")})},
        {home + "/file.txt", {{trash + "/files", FS_IMMUTABLE_FL}}, {DeletionMode::trash}, immutable(trash + "/files")},
    };
    adminAnswer = "";
    for (const Row& row : rows) {
        std::vector<std::unique_ptr<FileFlag>> marks;
        for (const auto& [path, flag] : row.flags) {
            marks.push_back(std::make_unique<FileFlag>(path, flag));
            if (!marks.back()->reason().empty()) {
                GTEST_SKIP() << marks.back()->reason();
            }
        }
        for (const DeletionMode mode : row.modes) {
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            const DeletionOutcome outcome = run({row.item}, mode, true).front();
            EXPECT_FALSE(outcome.success);
            EXPECT_EQ(outcome.message, row.expected);
            EXPECT_TRUE(exists(row.item));
        }
    }
    EXPECT_TRUE(adminCalls.empty());
    EXPECT_EQ(snapshot(home + "/tree"), (Tree{{"sub", "dir"}, {"sub/x.txt", "file:x"}}));
}

// A folder bound read-only at a second place refuses every change there while its disk takes
// them anywhere else: the message names that mount rather than calling the disk read-only, which
// it says only of a file system that is read-only as a whole. Nothing is moved or removed.
TEST_F(DeletionFixture, AReadOnlyMountIsNamedWhereItsDiskIsWritable) {
    const std::string volume = dir / "volume";
    const std::string view = dir / "read-only view";
    const std::string whole = dir / "read-only disk";
    for (const auto& folder : {volume, view, whole}) {
        test::makeDirs(folder);
    }
    writeFile(volume + "/file.txt", "file");
    writeFile(volume + "/folder/inside.txt", "inside");
    const test::BindMount bind(volume, view, true);
    if (!bind.ok()) {
        GTEST_SKIP() << bind.reason();
    }
    const test::MemoryMount disk(whole);
    ASSERT_TRUE(disk.ok()) << disk.reason();
    writeFile(whole + "/file.txt", "file");
    writeFile(whole + "/folder/inside.txt", "inside");
    ASSERT_EQ(::mount(nullptr, whole.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    const std::string namingTheMount =
        L10n::format("「%@」处的挂载是只读的（所在磁盘本身可写），其中的项目无法删除或移动", {view});
    const std::string readOnlyDisk = L10n::t("所在磁盘是只读的，无法删除");
    for (const auto& [place, expected] : {std::pair{view, namingTheMount}, std::pair{whole, readOnlyDisk}}) {
        for (const char* item : {"file.txt", "folder"}) {
            for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
                SCOPED_TRACE(place + "/" + item + " / " + modeName(mode));
                const DeletionOutcome outcome = run({place + "/" + item}, mode).front();
                EXPECT_FALSE(outcome.success);
                EXPECT_EQ(outcome.message, expected);
            }
        }
        EXPECT_EQ(snapshot(place),
                  (Tree{{"file.txt", "file:file"}, {"folder", "dir"}, {"folder/inside.txt", "file:inside"}}));
    }
}

// A move the file system refuses across its own devices (EXDEV) names what refused it: the item's
// file system where it cannot move the folder within itself (a lower folder of an overlay, whose
// files its own Trash takes at once), or the Trash's files folder where another disk or mount is
// attached there. Nothing is moved or copied, and no record is left.
TEST_F(DeletionFixture, AMoveTheFileSystemRefusesNamesWhatRefusedIt) {
    const std::string layers = dir / "layers";
    const std::string merged = dir / "merged";
    test::makeDirs(layers);
    test::makeDirs(merged);
    const test::MemoryMount layerDisk(layers, "size=4m");
    if (!layerDisk.ok()) {
        GTEST_SKIP() << layerDisk.reason();
    }
    writeFile(layers + "/lower/folder/inside.txt", "inside");
    writeFile(layers + "/lower/file.txt", "file");
    test::makeDirs(layers + "/upper");
    test::makeDirs(layers + "/work");
    const test::OverlayMount overlay(layers + "/lower", layers + "/upper", layers + "/work", merged);
    if (!overlay.ok()) {
        GTEST_SKIP() << overlay.reason();
    }
    const std::string mountTrash = merged + "/.Trash-" + std::to_string(::getuid());

    const DeletionOutcome file = run({merged + "/file.txt"}, DeletionMode::trash).front();
    EXPECT_TRUE(file.success) << file.message.value_or("");
    EXPECT_EQ(file.trashedURL, mountTrash + "/files/file.txt");
    const DeletionOutcome folder = run({merged + "/folder"}, DeletionMode::trash, true).front();
    EXPECT_FALSE(folder.success);
    EXPECT_EQ(folder.message,
              L10n::format("挂载在「%@」的文件系统（%@）不能在其内部移动该项目，项目未被移动", {merged, "overlay"}));
    EXPECT_EQ(snapshot(merged + "/folder"), (Tree{{"inside.txt", "file:inside"}}));
    EXPECT_EQ(test::entriesOf(mountTrash + "/files"), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(test::entriesOf(mountTrash + "/info"), std::vector<std::string>{"file.txt.trashinfo"});

    const std::string sameDisk = dir / "same disk";
    test::makeDirs(sameDisk);
    const struct {
        const char* what;
        std::function<std::unique_ptr<test::ScopedMount>()> attach;
    } places[] = {
        {"another disk", [&] { return std::make_unique<test::MemoryMount>(trash + "/files"); }},
        {"a folder of the same disk bound there",
         [&] { return std::make_unique<test::BindMount>(sameDisk, trash + "/files"); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        test::makeDirs(trash + "/files");
        test::makeDirs(trash + "/info");
        const auto attached = place.attach();
        ASSERT_TRUE(attached->ok()) << attached->reason();
        for (const std::string item : {"file.txt", "folder"}) {
            const DeletionOutcome outcome = run({home + "/" + item}, DeletionMode::trash, true).front();
            EXPECT_FALSE(outcome.success);
            EXPECT_EQ(outcome.message,
                      trashText("废纸篓文件夹「%@」位于另一个磁盘或挂载上，项目不能移入其中，项目未被移动",
                                trash + "/files"));
        }
        EXPECT_EQ(snapshot(home).at("file.txt"), "file:file");
        EXPECT_EQ(snapshot(home).at("folder/sub/b.txt"), "file:b");
        EXPECT_FALSE(holdsARecord(trash));
        EXPECT_EQ(test::entriesOf(trash + "/files"), std::vector<std::string>{});
    }
    EXPECT_EQ(test::entriesOf(sameDisk), std::vector<std::string>{});
}

// Gives up, for the rest of this process, the capabilities that let root pass by permissions, as
// `capsh --drop=cap_dac_override,cap_dac_read_search,cap_fowner` starts a program.
bool dropPermissionOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const std::uint32_t bit = 1U << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// A folder of this account's own that does not let even its owner write is named by that missing
// permission, in both modes: by root without the rights that override permissions (where it owns
// the folder) and by an ordinary account alike. Nothing is moved or removed.
TEST_F(DeletionFixture, AnOwnFolderWithoutWritePermissionIsNamedByIt) {
    // clang-format off
    const auto inside = [](const std::string& folder) {
        return L10n::format("文件夹「%@」的权限不允许写入，连它的所有者（当前账户）也不能写入，其中的项目无法移动或删除；请先为它加上写入权限", {folder});
    };
    const auto itself = [](const std::string& folder) {
        return L10n::format("文件夹「%@」的权限不允许写入，连它的所有者（当前账户）也不能写入，无法把它移到别处；请先为它加上写入权限", {folder});
    };
    // clang-format on
    const std::string ownHome = dir / "nobody";
    const struct {
        const char* who;
        std::string home;
        uid_t owner;
    } accounts[] = {{"root without overrides", home, 0}, {"nobody", ownHome, 65534}};
    if (::getuid() != 0) {
        GTEST_SKIP() << "taking on another account, or giving up root's overrides, needs root";
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const auto& account : accounts) {
        SCOPED_TRACE(account.who);
        writeFile(account.home + "/locked/file.txt", "file");
        writeFile(account.home + "/sealed/inside.txt", "inside");
        for (const std::string folder : {"", "/locked", "/sealed"}) {
            ASSERT_EQ(::chown((account.home + folder).c_str(), account.owner, account.owner), 0);
        }
        for (const std::string folder : {"/locked", "/sealed"}) {
            ASSERT_EQ(::chmod((account.home + folder).c_str(), 0555), 0);
        }
        environment.home = account.home;
        environment.trashRoot = account.home + "/Trash";
        const auto attempt = [&] {
            std::string outcomes;
            for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
                for (const std::string item : {"/locked/file.txt", "/sealed"}) {
                    const DeletionOutcome outcome = run({account.home + item}, mode).front();
                    outcomes +=
                        std::string(outcome.success ? "ok" : "failed") + "|" + outcome.message.value_or("-") + "\n";
                }
            }
            return outcomes;
        };
        const std::string outcomes =
            account.owner == 0
                ? test::runAsUser(0, [&] { return dropPermissionOverrides() ? attempt() : std::string("no capset"); })
                : test::runAsUser(account.owner, attempt);
        EXPECT_EQ(outcomes, "failed|" + inside(account.home + "/locked") + "\nfailed|" +
                                itself(account.home + "/sealed") + "\nfailed|" + inside(account.home + "/locked") +
                                "\nfailed|" + inside(account.home + "/sealed") + "\n");
        EXPECT_EQ(snapshot(account.home + "/locked"), (Tree{{"file.txt", "file:file"}}));
        EXPECT_EQ(snapshot(account.home + "/sealed"), (Tree{{"inside.txt", "file:inside"}}));
        EXPECT_FALSE(holdsARecord(account.home));
    }
}

} // namespace
} // namespace qnt
