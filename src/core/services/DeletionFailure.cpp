#include "services/DeletionFailure.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/FileDescriptor.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Trash.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt::DeletionFailure {
namespace {

bool isOtherAccountsAppBundle(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && isRootOwnedAppBundle(path, st);
}

std::string permissionMessage(const std::string& path) {
    if (isOtherAccountsAppBundle(path)) {
        return rootOwnedText(path);
    }
    if (::geteuid() == 0) {
        // Administrator rights are what the program already has: nothing more to try.
        return L10n::t("没有权限访问该项目：即使以管理员（root）身份运行，系统也拒绝了操作");
    }
    return L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。");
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

std::string mountedText(const std::string& mountPoint) {
    return L10n::format("「%@」处挂载着另一个文件系统或文件夹，其中的内容未被改动；请先卸载它",
                        {oneLineText(mountPoint)});
}

std::string obstacleText(Obstacle obstacle, const std::string& where) {
    switch (obstacle) {
    case Obstacle::mount:
        return mountedText(where);
    // One literal on one line: the translation tables are checked against the keys in the sources.
    // clang-format off
    case Obstacle::immutable:
        return L10n::format("「%@」被标记为不可更改（chattr +i）：无法删除、移动或更改它及其中的内容，管理员也不例外；请先去掉该标记（chattr -i）", {oneLineText(where)});
    case Obstacle::appendOnly:
        return L10n::format("「%@」被标记为只可追加（chattr +a）：无法删除或移动它及其中的内容，管理员也不例外；请先去掉该标记（chattr -a）", {oneLineText(where)});
    // clang-format on
    case Obstacle::none:
        break;
    }
    return {};
}

std::string trashFailureText(const TrashResult& trashed, const ParentFolder& parent) {
    const int error = trashed.error;
    if (error == ENOSPC || error == EDQUOT || error == EROFS || error == ENAMETOOLONG) {
        return readableError(error, parent.itemPath());
    }
    if (!trashed.trashFolder.empty()) {
        const std::string folder = oneLineText(trashed.trashFolder);
        switch (error) {
        case ENOTDIR:
        case EEXIST:
            return L10n::format("无法创建废纸篓文件夹「%@」：它的路径上有不是文件夹的项目，项目未被移动", {folder});
        case EACCES:
            return L10n::format("没有权限创建或写入废纸篓文件夹「%@」，项目未被移动", {folder});
        case ELOOP:
        case EPERM: {
            const FileDescriptor above(::open(PathUtils::deletingLastComponent(trashed.trashFolder).c_str(),
                                              O_PATH | O_DIRECTORY | O_CLOEXEC));
            const ObstacleAt obstacle =
                above.valid() ? obstacleOf(above.get(), PathUtils::lastComponent(trashed.trashFolder)) : ObstacleAt{};
            if (obstacle.kind == Obstacle::immutable || obstacle.kind == Obstacle::appendOnly) {
                return obstacleText(obstacle.kind, obstacle.onFolder
                                                       ? PathUtils::deletingLastComponent(trashed.trashFolder)
                                                       : trashed.trashFolder);
            }
            return L10n::format("废纸篓文件夹「%@」是一个链接或属于其他用户，无法使用，项目未被移动", {folder});
        }
        default:
            return L10n::format("废纸篓文件夹「%@」无法使用，项目未被移动", {folder});
        }
    }
    if (!trashed.unusableTrashOn.empty()) {
        // Permissions or the item being in use are not the cause: no Trash can take it there.
        return L10n::format("该项目位于挂载点「%@」，那里的废纸篓无法使用，项目未被移动",
                            {oneLineText(trashed.unusableTrashOn)});
    }
    const ObstacleAt obstacle = obstacleOf(parent.fd(), parent.name());
    if (obstacle.kind != Obstacle::none) {
        return obstacleText(obstacle.kind, obstacle.onFolder ? parent.realPath() : parent.itemPath());
    }
    return readableError(error, parent.itemPath());
}

std::string readableError(int error, const std::string& path) {
    switch (error) {
    case EPERM:
    case EACCES:
        return permissionMessage(path);
    case ENOENT:
        return L10n::t("项目已不存在");
    case EBUSY:
        return L10n::t("项目正在被使用，请先退出相关应用");
    case ENOTEMPTY:
        return L10n::t("目录非空，无法删除");
    case EROFS:
        return L10n::t("所在磁盘是只读的，无法删除");
    case ENOSPC:
    case EDQUOT:
        return L10n::t("磁盘已满（或磁盘配额已用完），无法删除");
    case ENAMETOOLONG:
        return L10n::t("路径超出系统允许的长度，无法删除");
    default:
        return L10n::t("删除失败，请检查权限或项目是否被占用");
    }
}

} // namespace qnt::DeletionFailure
