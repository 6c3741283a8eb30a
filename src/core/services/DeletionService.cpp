#include "services/DeletionService.h"

#include "l10n/L10n.h"
#include "platform/FileDescriptor.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "platform/Trash.h"
#include "services/AdminAuthorizer.h"
#include "services/BookmarkStore.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The item itself (a final link is not followed), or the errno of lstat.
int lstatItem(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

// An application bundle whose owner is another account than the one running the program.
bool isRootOwnedAppBundle(const std::string& path) {
    struct stat st {};
    return PathUtils::toLower(PathUtils::extension(path)) == "app" && lstatItem(path, st) == 0 &&
           st.st_uid != ::getuid();
}

std::string rootOwnedText(const std::string& path) {
    // One literal on one line: the translation tables are checked against the keys in the sources.
    // clang-format off
    return L10n::format("「%@」由 App Store 或安装包安装，应用包归 root 所有，macOS 不允许其他 App 直接删除它；通过访达删除也被系统拒绝。请在“系统设置 → 隐私与安全性 → 自动化”中允许 QNTarnivale 控制“访达”，或直接在访达中把它移到废纸篓。", {PathUtils::lastComponent(path)});
    // clang-format on
}

std::string permissionMessage(const std::string& path) {
    if (isRootOwnedAppBundle(path)) {
        return rootOwnedText(path);
    }
    return L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。");
}

// Removes everything inside the open folder, depth first, never following a symbolic link. Stops
// at the first error and returns its errno; entries that vanish meanwhile are fine.
int removeContents(int folderFd) {
    FileDescriptor listFd(::dup(folderFd));
    if (!listFd.valid()) {
        return errno;
    }
    DIR* listing = ::fdopendir(listFd.get());
    if (listing == nullptr) {
        return errno;
    }
    // The listing owns the duplicate now; closedir closes it.
    (void)listFd.release();
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    int readError = errno;
    ::closedir(listing);
    if (readError != 0) {
        return readError;
    }
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            return errno;
        }
        if (S_ISDIR(st.st_mode)) {
            const FileDescriptor childFd(
                ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!childFd.valid()) {
                return errno;
            }
            if (const int error = removeContents(childFd.get()); error != 0) {
                return error;
            }
        }
        if (::unlinkat(folderFd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            return errno;
        }
    }
    return 0;
}

// Removes the item at path, a folder with all its contents; a symbolic link is removed itself.
int removeItem(const std::string& path) {
    struct stat st {};
    if (int error = lstatItem(path, st); error != 0) {
        return error;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }
    const FileDescriptor folderFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd.valid()) {
        return errno;
    }
    if (const int error = removeContents(folderFd.get()); error != 0) {
        return error;
    }
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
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
    std::string home;
    std::string trashRoot;
    bool allowAdmin = false;
    std::function<std::optional<std::string>(const std::vector<std::string>&)> runAsAdmin;
    std::function<bool(const std::string&)> trashViaFinder;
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

DeletionOutcome removePermanently(DeletionOutcome outcome, const std::string& path, const Context& context) {
    int error = removeItem(path);
    if (error == 0) {
        return succeeded(std::move(outcome));
    }
    if (error == ENOENT) {
        return alreadyGone(std::move(outcome));
    }
    if (context.allowAdmin) {
        // Root follows every link on the way: decide again on the place the parent really is,
        // and hand root that resolved path, so a folder swapped for a link cannot redirect it.
        char* resolved = ::realpath(PathUtils::deletingLastComponent(path).c_str(), nullptr);
        if (resolved != nullptr) {
            std::string realPath = std::string(resolved) + "/" + PathUtils::lastComponent(path);
            std::free(resolved);
            realPath = PathUtils::standardize(realPath);
            if (auto reason = protectionReason(realPath, context.home)) {
                return failed(std::move(outcome), *reason);
            }
            if (context.runAsAdmin({"/bin/rm", "-rf", "--", realPath})) {
                return succeeded(std::move(outcome));
            }
        }
    }
    return failed(std::move(outcome), readableError(error, path));
}

DeletionOutcome moveToTrash(DeletionOutcome outcome, const std::string& path, const Context& context) {
    if (isRootOwnedAppBundle(path)) {
        if (context.trashViaFinder(path)) {
            return succeeded(std::move(outcome));
        }
        return failed(std::move(outcome), rootOwnedText(path));
    }
    TrashResult trashed = Trash::moveToTrash(path, context.trashRoot);
    if (trashed.success) {
        outcome.trashedURL = trashed.trashedPath;
        return succeeded(std::move(outcome));
    }
    if (trashed.error == ENOENT) {
        return alreadyGone(std::move(outcome));
    }
    if (context.allowAdmin && context.trashViaFinder(path)) {
        return succeeded(std::move(outcome));
    }
    return failed(std::move(outcome), readableError(trashed.error, path));
}

DeletionOutcome deleteOne(const std::string& url, DeletionMode mode, const Context& context) {
    DeletionOutcome outcome;
    outcome.url = url;
    if (auto reason = protectionReason(url, context.home)) {
        return failed(std::move(outcome), *reason);
    }
    // Work on the path that was checked: the kernel would resolve "link/.." differently.
    const std::string path = PathUtils::standardize(url);
    struct stat st {};
    if (isGoneError(lstatItem(path, st))) {
        return alreadyGone(std::move(outcome));
    }
    return mode == DeletionMode::permanent ? removePermanently(std::move(outcome), path, context)
                                           : moveToTrash(std::move(outcome), path, context);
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
    const std::string p = PathUtils::standardize(path);
    if (p.empty() || p.front() != '/') {
        return L10n::t("不是绝对路径");
    }
    if (p == "/") {
        return L10n::t("不能删除磁盘根目录");
    }
    const std::string realHome = PathUtils::standardize(home);
    if (p == realHome) {
        return L10n::t("不能删除个人文件夹");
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
    if (!realHome.empty() && realHome.front() == '/' && PathUtils::isSameOrBelow(realHome, p)) {
        return L10n::t("不能删除个人文件夹");
    }
    if constexpr (!kIsMac) {
        const bool insideHome = realHome.size() > 1 && realHome.front() == '/' && PathUtils::isSameOrBelow(p, realHome);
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
    context.trashRoot = environment.trashRoot.empty() ? Trash::homeTrashDirectory(context.home) : environment.trashRoot;
    context.allowAdmin = allowAdmin;
    context.runAsAdmin = environment.runAsAdmin ? environment.runAsAdmin : AdminAuthorizer::run;
    context.trashViaFinder = environment.trashViaFinder ? environment.trashViaFinder : trashViaFinder;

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
    default:
        return L10n::t("删除失败，请检查权限或项目是否被占用");
    }
}

} // namespace qnt::DeletionService
