#include "services/DeletionService.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "platform/Trash.h"
#include "services/AdminAuthorizer.h"
#include "services/BookmarkStore.h"
#include "services/TreeRemover.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qnt::DeletionService {
namespace {

#ifdef __APPLE__
constexpr bool kIsMac = true;
#else
constexpr bool kIsMac = false;
#endif

// Tested in this order; a location is protected itself and everything below it.
constexpr std::array<std::string_view, 14> kProtectedLocations{
    "/System",
    "/usr",
    "/bin",
    "/sbin",
    "/etc",
    "/private",
    "/dev",
    "/cores",
    "/Library/Apple",
    "/Library/Extensions",
    "/Library/Keychains",
    "/Library/Security",
    "/Library/StagedExtensions",
    "/Library/SystemExtensions",
};

// The system roots of a Linux machine. A home folder may lie below one of them ("/var/home/u",
// "/root"), and its contents stay the user's to delete.
constexpr std::array<std::string_view, 17> kLinuxSystemRoots{
    "/bin",  "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64", "/libx32", "/opt",
    "/proc", "/root", "/run", "/sbin", "/srv", "/sys",   "/usr",   "/var",
};

constexpr std::string_view kFinderScript = "on run argv\n"
                                           "    set p to POSIX file (item 1 of argv)\n"
                                           "    tell application \"Finder\" to delete p\n"
                                           "end run";

std::size_t componentCount(std::string_view standardPath) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < standardPath.size(); ++i) {
        if (standardPath[i] != '/' && (i == 0 || standardPath[i - 1] == '/')) {
            ++count;
        }
    }
    return count;
}

bool isGoneError(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The protection rule on a standardised path p. Each of homes is one spelling of the real home
// folder (as the user database gives it, and as it really lies when that is reached through a
// link); all of them are protected alike.
std::optional<std::string> reasonFor(const std::string& p, const std::vector<std::string>& homes) {
    if (p.empty() || p.front() != '/') {
        return L10n::t("不是绝对路径");
    }
    if (p == "/") {
        return L10n::t("不能删除磁盘根目录");
    }
    for (const auto& home : homes) {
        if (p == home) {
            return L10n::t("不能删除个人文件夹");
        }
    }
    for (std::string_view location : kProtectedLocations) {
        if (p.size() > location.size() && PathUtils::isSameOrBelow(p, location)) {
            return L10n::t("系统保护路径，无法删除");
        }
    }
    if (componentCount(p) <= 1) {
        return L10n::t("路径层级过浅，已阻止删除");
    }
    for (std::string_view location : kProtectedLocations) {
        if (p == location) {
            return L10n::t("系统保护路径，无法删除");
        }
    }
    // Deleting a folder above the home folder deletes the home folder with it.
    for (const auto& home : homes) {
        if (!home.empty() && home.front() == '/' && PathUtils::isSameOrBelow(home, p)) {
            return L10n::t("不能删除个人文件夹");
        }
    }
    if constexpr (!kIsMac) {
        const bool insideHome = std::any_of(homes.begin(), homes.end(), [&p](const std::string& home) {
            return home.size() > 1 && home.front() == '/' && PathUtils::isSameOrBelow(p, home);
        });
        if (!insideHome) {
            for (std::string_view root : kLinuxSystemRoots) {
                if (PathUtils::isSameOrBelow(p, root)) {
                    return L10n::t("系统保护路径，无法删除");
                }
            }
        }
    }
    return std::nullopt;
}

// The item itself (a final link is not followed), or the errno of lstat.
int lstatItem(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

// An application bundle whose owner is another account than the one running the program.
bool isRootOwnedAppBundle(const std::string& name, const struct stat& st) {
    return PathUtils::toLower(PathUtils::extension(name)) == "app" && st.st_uid != ::getuid();
}

bool isRootOwnedAppBundle(const std::string& path) {
    struct stat st {};
    return lstatItem(path, st) == 0 && isRootOwnedAppBundle(path, st);
}

std::string rootOwnedText(const std::string& path) {
    // One literal on one line: the translation tables are checked against the keys in the sources.
    // clang-format off
    return L10n::format("「%@」由 App Store 或安装包安装，应用包归 root 所有，macOS 不允许其他 App 直接删除它；通过访达删除也被系统拒绝。请在“系统设置 → 隐私与安全性 → 自动化”中允许 QNTarnivale 控制“访达”，或直接在访达中把它移到废纸篓。", {oneLineText(PathUtils::lastComponent(path))});
    // clang-format on
}

std::string permissionMessage(const std::string& path) {
    if (isRootOwnedAppBundle(path)) {
        return rootOwnedText(path);
    }
    if (::geteuid() == 0) {
        // Administrator rights are what the program already has: nothing more to try.
        return L10n::t("没有权限访问该项目：即使以管理员（root）身份运行，系统也拒绝了操作");
    }
    return L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。");
}

std::string mountedText(const std::string& mountPoint) {
    return L10n::format("「%@」处挂载着另一个文件系统或文件夹，其中的内容未被改动；请先卸载它",
                        {oneLineText(mountPoint)});
}

// The text for what stood in the way at where (an absolute path).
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

// relative (as a Removal gives it) below the folder realParent.
std::string below(const std::string& realParent, const std::string& relative) {
    return relative.empty() ? realParent : PathUtils::appending(realParent, relative);
}

// Notes that name inside the open folder parentFd could not be removed or moved, and why.
void noteFailure(Removal& removal, int parentFd, const std::string& name, int error) {
    const ObstacleAt obstacle = obstacleOf(parentFd, name);
    removal.stoppedBy(obstacle.kind, obstacle.onFolder ? std::string() : name, error);
}

// Removes the item name inside the open folder, a folder with all its contents; a symbolic link
// is removed itself.
Removal removeItem(int parentFd, const std::string& name, const struct stat& st) {
    Removal result;
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(parentFd, name.c_str(), 0) == 0) {
            result.removedAny = true;
        } else {
            noteFailure(result, parentFd, name, errno);
        }
        return result;
    }
    result = TreeRemover(parentFd).empty(name);
    if (result.error == 0) {
        if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0) {
            result.removedAny = true;
        } else if (errno != ENOENT) {
            noteFailure(result, parentFd, name, errno);
        }
    }
    return result;
}

// The administrator's removal of a place whose folder was checked. Root's shell enters that
// folder, makes sure it is still the folder that was checked (one on the way swapped for a link
// since would lead elsewhere: the shell then stops), makes sure that no mount is attached at the
// item or inside it (rm would empty what is mounted there; the item's path is given as the mount
// table writes it), and removes the item by its name there, staying on its file system, so the
// item itself is never followed either. Paths travel as arguments, never inside the script.
std::vector<std::string> administratorRemoval(const std::string& realParent, const std::string& name) {
    if constexpr (kIsMac) {
        return {"/bin/sh", "-c",       "cd -P -- \"$1\" && [ \"$(pwd -P)\" = \"$1\" ] && exec /bin/rm -rfx -- \"$2\"",
                "sh",      realParent, name};
    }
    return {
        "/bin/sh",
        "-c",
        "cd -P -- \"$1\" && [ \"$(pwd -P)\" = \"$1\" ] && "
        "LC_ALL=C P=\"$3\" /usr/bin/awk 'index($5 \"/\", ENVIRON[\"P\"] \"/\") == 1 { found = 1 } END { exit found }' "
        "/proc/self/mountinfo && exec /bin/rm -rf --one-file-system -- \"$2\"",
        "sh",
        realParent,
        name,
        MountTable::encoded(PathUtils::appending(realParent, name))};
}

// Asks the application to quit and gives it a moment. Only macOS applications carry a bundle
// identifier; on Linux nothing is asked and so nothing is waited for.
void terminateApp(const std::string& bundleID) {
    if constexpr (kIsMac) {
        if (!bundleID.empty()) {
            (void)Process::run({"/usr/bin/osascript", "-e",
                                "on run argv\n"
                                "    if application id (item 1 of argv) is running then "
                                "tell application id (item 1 of argv) to quit\n"
                                "end run",
                                bundleID});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    } else {
        (void)bundleID;
    }
}

struct Context {
    std::string home;     // standardised
    std::string realHome; // where home really lies; home itself when that cannot be told
    // Every spelling of the home folder: home, realHome, and where the same folder is mounted
    // too (a home bound from elsewhere, a file system mounted a second time).
    std::vector<std::string> homes;
    std::string trashRoot;
    bool allowAdmin = false;
    std::function<std::optional<std::string>(const std::vector<std::string>&)> runAsAdmin;
    std::function<bool(const std::string&)> trashViaFinder;
    std::function<std::optional<std::vector<Mount>>()> readMounts;
    std::optional<std::vector<Mount>> mounts;
    std::size_t item = 0;         // counts the items of the batch from 1
    std::size_t mountsReadAt = 0; // the item the table was last read for; 0: not yet

    // The mount table: read once for the whole batch, and again for the current item when fresh
    // is asked for (what is mounted inside a folder must be known as it is now, not as it was
    // when the batch began).
    const std::optional<std::vector<Mount>>& mountTable(bool fresh) {
        if (mountsReadAt == 0 || (fresh && mountsReadAt != item)) {
            mounts = readMounts();
            mountsReadAt = item;
            homes = {home, realHome};
            if (mounts) {
                const FileDescriptor homeFd(::open(realHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                const Mount* homeMount = homeFd.valid() ? MountTable::of(*mounts, homeFd.get(), realHome) : nullptr;
                if (homeMount != nullptr) {
                    for (auto& place : MountTable::samePlaceElsewhere(*mounts, *homeMount, realHome)) {
                        homes.push_back(std::move(place));
                    }
                }
            }
        }
        return mounts;
    }
};

DeletionOutcome succeeded(DeletionOutcome outcome) {
    outcome.success = true;
    return outcome;
}

DeletionOutcome alreadyGone(DeletionOutcome outcome) {
    outcome.success = true;
    outcome.message = L10n::t("项目已不存在");
    return outcome;
}

DeletionOutcome failed(DeletionOutcome outcome, std::string message) {
    outcome.success = false;
    outcome.message = std::move(message);
    return outcome;
}

// The rule on where the item really lies: the system places and the home folder, each by its real
// path too, and the Trash's own folders.
std::optional<std::string> placeReason(const std::string& place, const std::vector<std::string>& homes,
                                       const std::string& trashRoot) {
    if (auto reason = reasonFor(place, homes)) {
        return reason;
    }
    if (Trash::isTrashFolderOrInside(place, trashRoot)) {
        return L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除");
    }
    return std::nullopt;
}

std::optional<std::string> placeReason(const std::string& place, const Context& context) {
    return placeReason(place, context.homes, context.trashRoot);
}

// Judged before anything is removed or moved, from the mount table as it is now: the rules again on
// every other place where the item's folder is mounted too (a bind of "/etc" inside the home
// shows "/etc"), and whether another mount is attached at the item or anywhere inside it.
std::optional<std::string> mountReason(const ParentFolder& parent, const struct stat& st, Context& context) {
    const std::string place = parent.itemPath();
    const auto& mounts = context.mountTable(S_ISDIR(st.st_mode));
    if (mounts) {
        if (const Mount* mount = MountTable::of(*mounts, parent.fd(), parent.realPath())) {
            for (const auto& elsewhere : MountTable::samePlaceElsewhere(*mounts, *mount, place)) {
                if (auto reason = placeReason(elsewhere, context)) {
                    return reason;
                }
            }
        }
        if (const Mount* inside = MountTable::mountedAtOrBelow(*mounts, place)) {
            return mountedText(inside->mountPoint);
        }
    }
    // Told by the kernel too, where the table cannot be read.
    const auto item = FileAttributes::of(parent.fd(), parent.name());
    const auto folder = FileAttributes::of(parent.fd(), "");
    if (item && folder && folder->isOtherMount(*item)) {
        return mountedText(place);
    }
    return std::nullopt;
}

DeletionOutcome removePermanently(DeletionOutcome outcome, const ParentFolder& parent, const struct stat& st,
                                  const Context& context) {
    const Removal removal = removeItem(parent.fd(), parent.name(), st);
    if (removal.error == 0) {
        return succeeded(std::move(outcome));
    }
    if (isGoneError(removal.error) && !removal.removedAny) {
        return alreadyGone(std::move(outcome));
    }
    // Administrator rights neither unmount nor lift a file's flags: no prompt for what would fail.
    if (removal.obstacle == Obstacle::none && context.allowAdmin &&
        context.runAsAdmin(administratorRemoval(parent.realPath(), parent.name()))) {
        return succeeded(std::move(outcome));
    }
    std::string reason = removal.obstacle != Obstacle::none
                             ? obstacleText(removal.obstacle, below(parent.realPath(), removal.obstacleAt))
                             : readableError(removal.error, parent.itemPath());
    if (removal.removedAny) {
        // Some of the folder is gone already: saying only what stopped it would read as if
        // nothing had been touched.
        return failed(std::move(outcome), L10n::format("文件夹只删除了一部分：%@", {reason}));
    }
    return failed(std::move(outcome), std::move(reason));
}

// Why a move to the Trash failed: the disk, the Trash's own folder (which one, and why), the mount,
// or the item.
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

DeletionOutcome moveToTrash(DeletionOutcome outcome, const ParentFolder& parent, const struct stat& st,
                            Context& context) {
    const std::string place = parent.itemPath();
    if (isRootOwnedAppBundle(parent.name(), st)) {
        if (context.trashViaFinder(place)) {
            return succeeded(std::move(outcome));
        }
        return failed(std::move(outcome), rootOwnedText(place));
    }
    TrashResult trashed =
        Trash::moveToTrash(parent.fd(), parent.realPath(), parent.name(), context.trashRoot, context.mountTable(false));
    if (trashed.success) {
        outcome.trashedURL = trashed.trashedPath;
        return succeeded(std::move(outcome));
    }
    if (trashed.error == ENOENT && trashed.trashFolder.empty()) {
        return alreadyGone(std::move(outcome));
    }
    if (context.allowAdmin && context.trashViaFinder(place)) {
        return succeeded(std::move(outcome));
    }
    return failed(std::move(outcome), trashFailureText(trashed, parent));
}

DeletionOutcome deleteOne(const std::string& url, DeletionMode mode, Context& context) {
    DeletionOutcome outcome;
    outcome.url = url;
    if (auto reason = protectionReason(url, context.home)) {
        return failed(std::move(outcome), *reason);
    }
    // Work on the path that was checked: the kernel would resolve "link/.." differently. Its
    // folder is then opened, and the rules apply again to where the item really lies.
    const std::string path = PathUtils::standardize(url);
    ++context.item;
    (void)context.mountTable(false); // the home folder's other spellings count from the first item on
    const ParentFolder parent = ParentFolder::open(path);
    if (!parent.valid()) {
        if (isGoneError(parent.error())) {
            return alreadyGone(std::move(outcome));
        }
        return failed(std::move(outcome), readableError(parent.error(), path));
    }
    if (auto reason = placeReason(parent.itemPath(), context)) {
        return failed(std::move(outcome), *reason);
    }
    struct stat st {};
    if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (isGoneError(errno)) {
            return alreadyGone(std::move(outcome));
        }
        return failed(std::move(outcome), readableError(errno, parent.itemPath()));
    }
    if (auto reason = mountReason(parent, st, context)) {
        return failed(std::move(outcome), *reason);
    }
    return mode == DeletionMode::permanent ? removePermanently(std::move(outcome), parent, st, context)
                                           : moveToTrash(std::move(outcome), parent, st, context);
}

} // namespace

std::optional<std::string> protectionReason(const std::string& path) {
    return protectionReason(path, BookmarkStore::realHomeDirectory());
}

std::optional<std::string> protectionReason(const std::string& path, const std::string& home) {
    // Every system call stops at a NUL byte, so the text checked would not be the path used.
    if (path.find('\0') != std::string::npos) {
        return L10n::t("不是绝对路径");
    }
    return reasonFor(PathUtils::standardize(path), {PathUtils::standardize(home)});
}

std::optional<std::string> placeRefusal(const std::string& path) {
    if (auto reason = protectionReason(path)) {
        return reason;
    }
    const std::string standard = PathUtils::standardize(path);
    const std::string folder = realPath(PathUtils::deletingLastComponent(standard));
    if (folder.empty()) {
        return std::nullopt; // where it lies cannot be told now; the deletion finds out
    }
    const std::string home = PathUtils::standardize(BookmarkStore::realHomeDirectory());
    std::string realHome = realPath(home);
    return placeReason(PathUtils::appending(folder, PathUtils::lastComponent(standard)),
                       {home, realHome.empty() ? home : std::move(realHome)}, Trash::homeTrashDirectory(home));
}

std::vector<DeletionOutcome> deleteItems(const std::vector<std::string>& urls, DeletionMode mode,
                                         const std::optional<std::string>& terminateBundleID, bool allowAdmin) {
    return deleteItems(urls, mode, terminateBundleID, allowAdmin, DeletionEnvironment{});
}

std::vector<DeletionOutcome> deleteItems(const std::vector<std::string>& urls, DeletionMode mode,
                                         const std::optional<std::string>& terminateBundleID, bool allowAdmin,
                                         const DeletionEnvironment& environment) {
    Context context;
    context.home =
        PathUtils::standardize(environment.home.empty() ? BookmarkStore::realHomeDirectory() : environment.home);
    context.realHome = realPath(context.home);
    if (context.realHome.empty()) {
        context.realHome = context.home;
    }
    context.trashRoot = environment.trashRoot.empty() ? Trash::homeTrashDirectory(context.home) : environment.trashRoot;
    context.allowAdmin = allowAdmin;
    context.runAsAdmin = environment.runAsAdmin ? environment.runAsAdmin : AdminAuthorizer::run;
    context.trashViaFinder = environment.trashViaFinder ? environment.trashViaFinder : trashViaFinder;
    context.readMounts = environment.mountTable ? environment.mountTable : MountTable::current;
    context.homes = {context.home, context.realHome};

    if (terminateBundleID) {
        terminateApp(*terminateBundleID);
    }
    std::vector<DeletionOutcome> outcomes;
    outcomes.reserve(urls.size());
    for (const auto& url : urls) {
        outcomes.push_back(deleteOne(url, mode, context));
    }
    return outcomes;
}

bool trashViaFinder(const std::string& path) {
    if constexpr (kIsMac) {
        ProcessResult result = Process::run({"/usr/bin/osascript", "-e", std::string(kFinderScript), path});
        struct stat st {};
        return result.launched && result.exitStatus == 0 && isGoneError(lstatItem(path, st));
    } else {
        (void)path;
        (void)kFinderScript;
        return false;
    }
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

} // namespace qnt::DeletionService
