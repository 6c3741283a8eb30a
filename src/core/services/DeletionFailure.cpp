#include "services/DeletionFailure.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Trash.h"
#include "platform/UserDatabase.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qnt::DeletionFailure {
namespace {

#ifdef __APPLE__
constexpr bool kIsMac = true;
#else
constexpr bool kIsMac = false;
#endif

bool isPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

bool isOtherAccountsAppBundle(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && isRootOwnedAppBundle(path, st);
}

std::string permissionMessage(const std::string& path, DeletionMode mode) {
    if (kIsMac && isOtherAccountsAppBundle(path)) {
        return rootOwnedText(path);
    }
    if (::geteuid() == 0) {
        // Administrator rights are what the program already has: nothing more to try.
        return L10n::t("没有权限访问该项目：即使以管理员（root）身份运行，系统也拒绝了操作");
    }
    if (mode == DeletionMode::trash) {
        // No administrator moves anything to this account's Trash.
        return L10n::t("没有权限移动该项目，项目未被移动");
    }
    return L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。");
}

// The text for a change refused because the place of path is read-only. A read-only mount of a
// file system that is itself writable (a folder bound read-only at a second place) is named by
// its mount point: the disk is not what refuses, and the same files may be writable elsewhere.
std::string readOnlyText(const std::string& path) {
    const auto mounts = MountTable::current();
    const Mount* mount = mounts ? MountTable::holding(*mounts, PathUtils::deletingLastComponent(path)) : nullptr;
    if (mount != nullptr && mount->readOnly && !mount->fileSystemReadOnly) {
        return L10n::format("「%@」处的挂载是只读的（所在磁盘本身可写），其中的项目无法删除或移动",
                            {oneLineText(mount->mountPoint)});
    }
    return L10n::t("所在磁盘是只读的，无法删除");
}

std::string errorText(int error, const std::string& path, DeletionMode mode) {
    switch (error) {
    case EPERM:
    case EACCES:
        return permissionMessage(path, mode);
    case ENOENT:
        return L10n::t("项目已不存在");
    case EBUSY:
        return L10n::t("项目正在被使用，请先退出相关应用");
    case ENOTEMPTY:
        return L10n::t("目录非空，无法删除");
    case EROFS:
        return readOnlyText(path);
    case ENOSPC:
    case EDQUOT:
        return L10n::t("磁盘已满（或磁盘配额已用完），无法删除");
    case ENAMETOOLONG:
        return L10n::t("路径超出系统允许的长度，无法删除");
    default:
        return L10n::t("删除失败，请检查权限或项目是否被占用");
    }
}

// The text for a move that the file system mounted at top refused to make within itself, with the
// file system's type where the mount table tells it.
std::string fileSystemRefusalText(const std::string& top) {
    const auto mounts = MountTable::current();
    const Mount* mount = mounts ? MountTable::holding(*mounts, top) : nullptr;
    if (mount != nullptr && !mount->fileSystemType.empty()) {
        return L10n::format("挂载在「%@」的文件系统（%@）不能在其内部移动该项目，项目未被移动",
                            {oneLineText(mount->mountPoint), oneLineText(mount->fileSystemType)});
    }
    return L10n::format("挂载在「%@」的文件系统不能在其内部移动该项目，项目未被移动", {oneLineText(top)});
}

// Whether the folder open at fd lies on a mount that takes no changes.
bool isOnReadOnlyMount(int fd) {
    struct statvfs volume {};
    return ::fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
}

// text, the cause of a permission failure on the entry name in the open folder dirFd: an
// application bundle of another account is named first with its owner, so that the user sees
// whose it is and that this account is not.
std::string forTheBundle(int dirFd, const std::string& name, int error, std::string text) {
    struct stat st {};
    if (kIsMac || !isPermissionError(error) || ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !isRootOwnedAppBundle(name, st)) {
        return text;
    }
    return L10n::format(
        "应用「%@」属于 %@，不属于当前账户（%@）：%@",
        {oneLineText(name), UserDatabase::accountName(st.st_uid), UserDatabase::accountName(::geteuid()), text});
}

// The text for the failure with error of removing or moving (mode) the entry name in the open
// folder dirFd, whose real path is folder.
std::string failureText(int dirFd, const std::string& folder, const std::string& name, int error, DeletionMode mode) {
    const ObstacleAt obstacle = obstacleOf(dirFd, folder, name, error);
    std::string text = obstacle.kind != Obstacle::none ? obstacleText(obstacle, mode)
                                                       : errorText(error, PathUtils::appending(folder, name), mode);
    return forTheBundle(dirFd, name, error, std::move(text));
}

} // namespace

bool isRootOwnedAppBundle(const std::string& name, const struct stat& st) {
    return PathUtils::toLower(PathUtils::extension(name)) == "app" && st.st_uid != ::getuid();
}

std::string rootOwnedText(const std::string& path) {
    // One literal on one line: the translation tables are checked against the keys in the sources.
    // clang-format off
    return L10n::format("「%@」由 App Store 或安装包安装，应用包归 root 所有，macOS 不允许其他 App 直接删除它；通过访达删除也被系统拒绝。请在“系统设置 → 隐私与安全性 → 自动化”中允许 QNTarnivale 控制“访达”，或直接在访达中把它移到废纸篓。", {oneLineText(PathUtils::lastComponent(path))});
    // clang-format on
}

std::string readableError(int error, const std::string& path) {
    return errorText(error, path, DeletionMode::permanent);
}

std::string changedText() {
    return L10n::t("该项目在显示后已被更改或替换，未被移动或删除");
}

std::string changedText(const ParentFolder& parent) {
    if (FileAttributes::mountedAt(parent.fd(), parent.name())) {
        return mountedText(parent.itemPath());
    }
    return changedText();
}

std::string mountedText(const std::string& mountPoint) {
    return L10n::format("「%@」处挂载着另一个文件系统或文件夹，其中的内容未被改动；请先卸载它",
                        {oneLineText(mountPoint)});
}

std::string obstacleText(const ObstacleAt& obstacle, DeletionMode mode) {
    const std::string where = oneLineText(obstacle.where);
    switch (obstacle.kind) {
    case Obstacle::mount:
        return mountedText(obstacle.where);
    // One literal on one line: the translation tables are checked against the keys in the sources.
    // clang-format off
    case Obstacle::immutable:
        return L10n::format("「%@」被标记为不可更改（chattr +i）：无法删除、移动或更改它及其中的内容，管理员也不例外；请先去掉该标记（chattr -i）", {where});
    case Obstacle::appendOnly:
        return L10n::format("「%@」被标记为只可追加（chattr +a）：无法删除或移动它及其中的内容，管理员也不例外；请先去掉该标记（chattr -a）", {where});
    case Obstacle::unwritableFolder:
        if (obstacle.owner == ::geteuid()) {
            // This account's own folder: its mode, not its owner, is what stands in the way (so
            // too for root without the right to override permissions).
            return L10n::format("文件夹「%@」的权限不允许写入，连它的所有者（当前账户）也不能写入，其中的项目无法移动或删除；请先为它加上写入权限", {where});
        }
        if (mode == DeletionMode::permanent && ::geteuid() != 0) {
            return L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法删除；请使用管理员权限重试", {where, UserDatabase::accountName(obstacle.owner)});
        }
        return L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法移动或删除", {where, UserDatabase::accountName(obstacle.owner)});
    case Obstacle::stickyFolder:
        if (mode == DeletionMode::permanent && ::geteuid() != 0) {
            return L10n::format("「%@」属于 %@，而它所在的文件夹只允许项目的所有者移动或删除其中的项目；请使用管理员权限重试", {where, UserDatabase::accountName(obstacle.owner)});
        }
        return L10n::format("「%@」属于 %@，而它所在的文件夹只允许项目的所有者移动或删除其中的项目", {where, UserDatabase::accountName(obstacle.owner)});
    case Obstacle::unwritableItem:
        if (obstacle.owner == ::geteuid()) {
            return L10n::format("文件夹「%@」的权限不允许写入，连它的所有者（当前账户）也不能写入，无法把它移到别处；请先为它加上写入权限", {where});
        }
        return L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），无法把它移到别处", {where, UserDatabase::accountName(obstacle.owner)});
    // clang-format on
    case Obstacle::none:
        break;
    }
    return {};
}

std::string removalText(const Removal& removal, const ParentFolder& parent) {
    if (removal.obstacle.kind == Obstacle::none) {
        return forTheBundle(parent.fd(), parent.name(), removal.error,
                            errorText(removal.error, parent.itemPath(), DeletionMode::permanent));
    }
    ObstacleAt obstacle = removal.obstacle;
    // The walk names what it met below the folder that holds the item.
    obstacle.where =
        obstacle.where.empty() ? parent.realPath() : PathUtils::appending(parent.realPath(), obstacle.where);
    return forTheBundle(parent.fd(), parent.name(), removal.error, obstacleText(obstacle, DeletionMode::permanent));
}

std::string trashFailureText(const TrashResult& trashed, const ParentFolder& parent) {
    const int error = trashed.error;
    // Where the item's own place is read-only, that is what refuses, whichever Trash it was to go to.
    if ((error == EROFS && (trashed.trashFolder.empty() || isOnReadOnlyMount(parent.fd()))) ||
        (trashed.trashFolder.empty() && (error == ENOSPC || error == EDQUOT || error == ENAMETOOLONG))) {
        return readableError(error, parent.itemPath());
    }
    if (!trashed.trashFolder.empty()) {
        const std::string folder = oneLineText(trashed.trashFolder);
        if (trashed.trashInsideItem) {
            return L10n::format("废纸篓文件夹「%@」位于该项目之内，不能把该项目移到废纸篓，项目未被移动", {folder});
        }
        switch (error) {
        // The item's disk may be fine: the Trash's record or folder is what could not be written.
        case EROFS:
            return L10n::format("无法写入废纸篓文件夹「%@」：它位于只读的磁盘或挂载上，项目未被移动", {folder});
        case ENOSPC:
        case EDQUOT:
            return L10n::format("无法写入废纸篓文件夹「%@」：所在磁盘已满（或磁盘配额已用完），项目未被移动", {folder});
        case ENOTDIR:
        case EEXIST:
            return L10n::format("无法创建废纸篓文件夹「%@」：它的路径上有不是文件夹的项目，项目未被移动", {folder});
        case EACCES:
            return L10n::format("没有权限创建或写入废纸篓文件夹「%@」，项目未被移动", {folder});
        case EXDEV:
            // A move never copies: the Trash's folder must lie on the item's own disk and mount.
            return L10n::format("废纸篓文件夹「%@」位于另一个磁盘或挂载上，项目不能移入其中，项目未被移动", {folder});
        case ELOOP:
        case EPERM: {
            const std::string above = PathUtils::deletingLastComponent(trashed.trashFolder);
            const FileDescriptor aboveFd(::open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            const ObstacleAt obstacle =
                aboveFd.valid() ? obstacleOf(aboveFd.get(), above, PathUtils::lastComponent(trashed.trashFolder), error)
                                : ObstacleAt{};
            if (obstacle.kind == Obstacle::immutable || obstacle.kind == Obstacle::appendOnly) {
                return obstacleText(obstacle, DeletionMode::trash);
            }
            return L10n::format("废纸篓文件夹「%@」是一个链接或属于其他用户，无法使用，项目未被移动", {folder});
        }
        default:
            return L10n::format("废纸篓文件夹「%@」无法使用，项目未被移动", {folder});
        }
    }
    if (!trashed.refusedByFileSystemAt.empty()) {
        return fileSystemRefusalText(trashed.refusedByFileSystemAt);
    }
    if (!trashed.unusableTrashOn.empty()) {
        // Permissions or the item being in use are not the cause: no Trash can take it there.
        return L10n::format("该项目位于挂载点「%@」，那里的废纸篓无法使用，项目未被移动",
                            {oneLineText(trashed.unusableTrashOn)});
    }
    return failureText(parent.fd(), parent.realPath(), parent.name(), error, DeletionMode::trash);
}

} // namespace qnt::DeletionFailure
