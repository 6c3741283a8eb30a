#include "platform/Trash.h"

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/FileWriting.h"
#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/PathReach.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt::Trash {
namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr int kMaxNameAttempts = 100000;

TrashResult failure(int error, std::string unusableTrashOn = {}) {
    TrashResult result;
    result.error = error != 0 ? error : EIO;
    result.unusableTrashOn = std::move(unusableTrashOn);
    return result;
}

// The Trash folder could not be made or used: the item was not the cause.
TrashResult trashFailure(int error, std::string trashFolder) {
    TrashResult result = failure(error);
    result.trashFolder = std::move(trashFolder);
    return result;
}

// The nearest folder of path that exists (path itself, or an ancestor), opened only to be looked
// at: that needs no right to read it.
FileDescriptor openNearest(std::string path, std::string& opened) {
    for (;;) {
        FileDescriptor fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.valid() || (errno != ENOENT && errno != ENOTDIR)) {
            opened = path;
            return fd;
        }
        std::string parent = PathUtils::deletingLastComponent(path);
        if (parent == path || parent.empty()) {
            return fd;
        }
        path = std::move(parent);
    }
}

// Whether the folder at path, or the nearest folder above it that exists, is the folder item or
// lies inside it. Told by identity, climbing through "..", so that no spelling of either path
// (a link, XDG_DATA_HOME elsewhere) hides it.
bool liesInside(const std::string& path, const struct stat& item) {
    std::string nearest;
    FileDescriptor folder = openNearest(path, nearest);
    for (int level = 0; folder.valid() && level < PATH_MAX / 2; ++level) {
        struct stat here {};
        if (::fstat(folder.get(), &here) != 0) {
            return false;
        }
        if (here.st_dev == item.st_dev && here.st_ino == item.st_ino) {
            return true;
        }
        FileDescriptor above(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat up {};
        if (!above.valid() || ::fstat(above.get(), &up) != 0 ||
            (up.st_dev == here.st_dev && up.st_ino == here.st_ino)) {
            return false; // the root, or a folder that cannot be passed
        }
        folder = std::move(above);
    }
    return false;
}

// The highest ancestor of realFolder (itself included) on the same device, never above stopAt.
std::string topDirectory(const std::string& realFolder, dev_t device, std::string_view stopAt) {
    std::string current = realFolder;
    if (current.size() >= static_cast<std::size_t>(PATH_MAX)) {
        // The folders past the kernel's limit cannot be looked at by path: a mount that begins
        // among them is the top; else the climb starts from the longest part the kernel takes.
        if (stopAt.size() >= static_cast<std::size_t>(PATH_MAX) && PathUtils::isSameOrBelow(current, stopAt)) {
            return std::string(stopAt);
        }
        current = std::string(PathReach::cut(current).head);
    }
    while (current != "/" && current != stopAt) {
        std::string parent = PathUtils::deletingLastComponent(current);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) {
            return current;
        }
        current = parent;
    }
    return current;
}

// The folder name inside dirFd (whose path is dirPath), made when missing, opened when it is our
// own real folder that we may write to; a link planted there could otherwise send the item
// elsewhere. A folder it makes is added to made.
FileDescriptor ownFolder(int dirFd, const std::string& dirPath, const std::string& name, int& error,
                         std::vector<std::string>& made) {
    if (::mkdirat(dirFd, name.c_str(), 0700) == 0) {
        made.push_back(PathUtils::appending(dirPath, name));
    } else if (errno != EEXIST) {
        error = errno;
        return FileDescriptor();
    }
    FileDescriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid()) {
        // O_NOFOLLOW and O_DIRECTORY together report a link as ENOTDIR: told apart for the message.
        struct stat entry {};
        error = errno == ENOTDIR && ::fstatat(dirFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(entry.st_mode)
                    ? ELOOP
                    : errno;
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = EPERM; // another user's
        return FileDescriptor();
    }
    // Known before anything is written, rather than blamed on the item when its move is refused.
    if (::faccessat(dirFd, name.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = errno;
        return FileDescriptor();
    }
    return fd;
}

struct TrashFolder {
    FileDescriptor fd;
    std::string path; // on failure: the Trash folder that could not be made or used; empty when the
                      // top of the mount itself could not be
    int error = 0;
};

// The Trash at the top of a mount: "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder
// (not a link) with the sticky bit, as an administrator sets it up for everyone, else
// "$topdir/.Trash-$uid". Both are made when missing, private to the user.
TrashFolder topTrash(const std::string& topDir, dev_t device, std::vector<std::string>& made) {
    TrashFolder trash;
    // Only passed through: a top folder that others may enter but not list (mode 0711) still
    // holds a Trash of theirs.
    const FileDescriptor top(::open(topDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!top.valid() || ::fstat(top.get(), &st) != 0) {
        trash.error = errno;
        return trash;
    }
    if (st.st_dev != device) {
        trash.error = EXDEV;
        return trash;
    }
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        const FileDescriptor sharedFd(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        int ignored = 0;
        if (sharedFd.valid() && ::fstat(sharedFd.get(), &opened) == 0 && opened.st_ino == shared.st_ino &&
            (opened.st_mode & S_ISVTX) != 0) {
            trash.fd = ownFolder(sharedFd.get(), PathUtils::appending(topDir, ".Trash"), uid, ignored, made);
            if (trash.fd.valid()) {
                trash.path = PathUtils::appending(topDir, ".Trash/" + uid);
                return trash;
            }
        }
    }
    const std::string own = ".Trash-" + uid;
    trash.fd = ownFolder(top.get(), topDir, own, trash.error, made);
    trash.path = PathUtils::appending(topDir, own);
    return trash;
}

bool isTrashFolderName(std::string_view name) {
    if (name == ".Trash") {
        return true;
    }
    constexpr std::string_view prefix = ".Trash-";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) {
        return false;
    }
    return name.substr(prefix.size()).find_first_not_of("0123456789") == std::string_view::npos;
}

// The root of the file system, a mount point, or a folder on another device than the folder above
// it (where the mounts cannot be read, and at the top of a subvolume).
bool isVolumeTop(const std::string& folder, const std::optional<std::vector<Mount>>& mounts) {
    if (folder == "/" || (mounts && MountTable::isMountPoint(*mounts, folder))) {
        return true;
    }
    struct stat self {};
    struct stat above {};
    return ::stat(folder.c_str(), &self) == 0 &&
           ::stat(PathUtils::deletingLastComponent(folder).c_str(), &above) == 0 && self.st_dev != above.st_dev;
}

std::string percentEncoded(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Cuts a name to at most size bytes without splitting a UTF-8 character. Bytes that form none
// are cut anywhere: a name of stray continuation bytes would otherwise have no place to be cut
// but its start, and an empty name moves nothing.
std::string truncated(std::string_view name, std::size_t size) {
    return std::string(name.substr(0, PathUtils::utf8PrefixLength(name, size)));
}

// The attempt-th name for an item: the name itself, then "stem.2.ext", "stem.3.ext", ... Short
// enough that "<name>.trashinfo" still fits in one directory entry.
std::string candidateName(const std::string& name, int attempt) {
    constexpr std::size_t limit = NAME_MAX - kInfoSuffix.size();
    if (attempt == 1) {
        return truncated(name, limit);
    }
    auto dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos) {
        dot = name.size();
    }
    std::string counter = "." + std::to_string(attempt);
    std::string extension = truncated(name.substr(dot), limit / 2);
    return truncated(name.substr(0, dot), limit - counter.size() - extension.size()) + counter + extension;
}

// Why a rename from the folder parentFd into the Trash's files folder filesFd (filesPath) failed
// with EXDEV: the files folder lies on another mount or device than the item (a disk bound there),
// or else the item's file system itself refuses the move (an overlay cannot rename a folder of its
// lower layer), named by the top of the item's mount.
TrashResult crossDeviceFailure(int parentFd, int filesFd, const std::string& filesPath, const std::string& itemTop) {
    const auto item = FileAttributes::of(parentFd, "");
    const auto files = FileAttributes::of(filesFd, "");
    if (item && files && (item->isOtherMount(*files) || item->device != files->device)) {
        return trashFailure(EXDEV, filesPath);
    }
    TrashResult result = failure(EXDEV);
    result.refusedByFileSystemAt = itemTop;
    return result;
}

// Moves the item into the open Trash folder trashFd (trashPath), recording recordedPath as its
// original place. itemTop is the top folder of the item's mount. The folders it makes are added to
// made.
TrashResult moveInto(int trashFd, const std::string& trashPath, int parentFd, const std::string& name,
                     const std::string& recordedPath, bool isFolder, const std::string& itemTop,
                     const ItemCheck& isExpected, std::vector<std::string>& made) {
    int error = 0;
    const FileDescriptor filesFd = ownFolder(trashFd, trashPath, "files", error, made);
    if (!filesFd.valid()) {
        return trashFailure(error, trashPath + "/files");
    }
    const FileDescriptor infoFd = ownFolder(trashFd, trashPath, "info", error, made);
    if (!infoFd.valid()) {
        return trashFailure(error, trashPath + "/info");
    }
    std::string content =
        "[Trash Info]\nPath=" + percentEncoded(recordedPath) + "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        std::string candidate = candidateName(name, attempt);
        std::string infoName = candidate + std::string(kInfoSuffix);
        // Made exclusively: the info file reserves the name, so it cannot be an atomic replace.
        FileDescriptor infoFile(
            ::openat(infoFd.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            return trashFailure(errno, trashPath + "/info");
        }
        int writeError = FileWriting::writeAll(infoFile.get(), content);
        if (const int closeError = infoFile.close(); writeError == 0) {
            writeError = closeError;
        }
        if (writeError != 0) {
            // A record cut short (a full disk) would name nothing: none is left.
            ::unlinkat(infoFd.get(), infoName.c_str(), 0);
            return trashFailure(writeError, trashPath + "/info");
        }
        if (isExpected) {
            // Last, after the Trash was made ready: nothing slower stands between this look and the rename.
            struct stat now {};
            const bool examined = ::fstatat(parentFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
            const int examineError = errno;
            if (!examined || !isExpected(now)) {
                ::unlinkat(infoFd.get(), infoName.c_str(), 0);
                TrashResult result = failure(examined ? 0 : examineError);
                result.itemChanged = examined;
                return result;
            }
        }
        error = FileWriting::moveWithoutReplacing(parentFd, name, filesFd.get(), candidate, isFolder);
        if (error == 0) {
            TrashResult result;
            result.success = true;
            result.trashedPath = trashPath + "/files/" + candidate;
            return result;
        }
        ::unlinkat(infoFd.get(), infoName.c_str(), 0);
        if (error == EXDEV) {
            return crossDeviceFailure(parentFd, filesFd.get(), trashPath + "/files", itemTop);
        }
        if (error == ENOENT || error == ENOTDIR) {
            // Also what a rename says when the folder it moves into went away meanwhile: the item
            // is gone only where its own name is.
            struct stat still {};
            if (::fstatat(parentFd, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0) {
                return trashFailure(error, trashPath + "/files");
            }
        }
        if (error != EEXIST) {
            return failure(error);
        }
    }
    return failure(EEXIST);
}

// Where the item's mount begins, and whether the home trash lies on that mount. Told by the mount
// table: a folder bound to a second place has its device but not its mount, and rename() stays
// within one mount. Where the table cannot be read, the device alone decides.
struct Placement {
    bool homeTrash = false;
    std::string topDirectory;
};

Placement placementOf(int parentFd, const std::string& realParent, const struct stat& item,
                      const std::string& homeTrash, const std::optional<std::vector<Mount>>& mounts) {
    Placement placement;
    const Mount* itemMount = mounts ? MountTable::of(*mounts, parentFd, realParent) : nullptr;

    std::string nearest;
    const FileDescriptor homeFd = openNearest(homeTrash, nearest);
    struct stat home {};
    if (homeFd.valid() && ::fstat(homeFd.get(), &home) == 0 && home.st_dev == item.st_dev) {
        const Mount* homeMount = mounts ? MountTable::of(*mounts, homeFd.get(), qnt::realPath(nearest)) : nullptr;
        placement.homeTrash = itemMount == nullptr || homeMount == nullptr || itemMount->id == homeMount->id;
    }
    // The mount point, unless a subvolume inside the mount gives the item a device of its own:
    // then where that device begins.
    placement.topDirectory =
        topDirectory(realParent, item.st_dev, itemMount != nullptr ? itemMount->mountPoint : std::string());
    return placement;
}

// The home trash, made with every missing folder above it (each added to made), opened; an invalid
// descriptor, with failure set, where it cannot be.
FileDescriptor openHomeTrash(const std::string& homeTrash, std::vector<std::string>& made, TrashResult& failed) {
    if (int error = FileWriting::makeFolders(homeTrash, 0700, &made); error != 0) {
        failed = trashFailure(error, homeTrash);
        return FileDescriptor();
    }
    FileDescriptor trashFd(::open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trashFd.valid()) {
        failed = trashFailure(errno, homeTrash);
    }
    return trashFd;
}

// The original place as a top-level Trash records it: relative to the top directory.
std::string relativeTo(const std::string& topDir, const std::string& path) {
    if (topDir == "/") {
        return path.substr(1);
    }
    if (PathUtils::isSameOrBelow(path, topDir) && path.size() > topDir.size()) {
        return path.substr(topDir.size() + 1);
    }
    return path;
}

} // namespace

std::string homeTrashDirectory(std::string_view realHome) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return PathUtils::appending(dataHome, "Trash");
    }
    return PathUtils::appending(std::string(realHome), ".local/share/Trash");
}

TrashResult moveToTrash(const std::string& path, const std::string& homeTrash) {
    // A relative path, one with a NUL byte or the root itself is refused there (EINVAL).
    const ParentFolder parent = ParentFolder::open(PathUtils::standardize(path));
    if (!parent.valid()) {
        return failure(parent.error());
    }
    return moveToTrash(parent.fd(), parent.realPath(), parent.name(), homeTrash, MountTable::current());
}

TrashResult moveToTrash(int parentFd, const std::string& realParent, const std::string& name,
                        const std::string& homeTrash, const std::optional<std::vector<Mount>>& mounts,
                        const ItemCheck& isExpected) {
    if (homeTrash.empty() || homeTrash[0] != '/' || realParent.empty() || realParent[0] != '/' ||
        !PathUtils::isSingleComponent(name)) {
        return failure(EINVAL);
    }
    struct stat item {};
    if (::fstatat(parentFd, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        return failure(errno);
    }
    struct stat parent {};
    if (::fstat(parentFd, &parent) != 0) {
        return failure(errno);
    }
    if (parent.st_dev != item.st_dev) {
        return failure(EBUSY); // a mount point cannot be moved away from its mount
    }
    const std::string originalPath = PathUtils::appending(realParent, name);
    const bool isFolder = S_ISDIR(item.st_mode);

    const Placement placement = placementOf(parentFd, realParent, item, homeTrash, mounts);
    std::vector<std::string> made;
    TrashResult result;
    if (placement.homeTrash && isFolder && liesInside(homeTrash, item)) {
        // rename() would refuse it as a move into itself; known before anything is made inside it.
        result = trashFailure(EINVAL, homeTrash);
        result.trashInsideItem = true;
    } else if (placement.homeTrash) {
        const FileDescriptor trashFd = openHomeTrash(homeTrash, made, result);
        if (trashFd.valid()) {
            result = moveInto(trashFd.get(), homeTrash, parentFd, name, originalPath, isFolder, placement.topDirectory,
                              isExpected, made);
        }
    } else if (const TrashFolder trash = topTrash(placement.topDirectory, item.st_dev, made); !trash.fd.valid()) {
        result =
            trash.path.empty() ? failure(trash.error, placement.topDirectory) : trashFailure(trash.error, trash.path);
    } else {
        result = moveInto(trash.fd.get(), trash.path, parentFd, name, relativeTo(placement.topDirectory, originalPath),
                          isFolder, placement.topDirectory, isExpected, made);
    }
    result.madeFolders = std::move(made);
    return result;
}

bool isTrashFolderOrInside(const std::string& realPath, const std::string& homeTrash) {
    const std::string home = PathUtils::standardize(homeTrash);
    if (home.size() > 1 && home.front() == '/' && PathUtils::isSameOrBelow(realPath, home)) {
        return true;
    }
    if (const std::string realTrash = qnt::realPath(homeTrash);
        realTrash.size() > 1 && PathUtils::isSameOrBelow(realPath, realTrash)) {
        return true;
    }
    // "$topdir/.Trash-<uid>" and "$topdir/.Trash": only at the top of a volume, where the Trash
    // puts them; a folder of that name anywhere else is the user's own.
    std::optional<std::vector<Mount>> mounts;
    bool mountsRead = false;
    for (std::size_t start = 1; start < realPath.size();) {
        std::size_t end = realPath.find('/', start);
        if (end == std::string::npos) {
            end = realPath.size();
        }
        if (isTrashFolderName(std::string_view(realPath.data() + start, end - start))) {
            if (!mountsRead) {
                mounts = MountTable::current();
                mountsRead = true;
            }
            if (isVolumeTop(realPath.substr(0, start > 1 ? start - 1 : 1), mounts)) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

std::string infoFileFor(std::string_view trashedPath) {
    std::string path(trashedPath);
    auto slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    std::string trash = PathUtils::deletingLastComponent(PathUtils::deletingLastComponent(path));
    return PathUtils::appending(trash, "info/" + name + std::string(kInfoSuffix));
}

} // namespace qnt::Trash
