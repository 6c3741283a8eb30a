#include "platform/Trash.h"

#include "platform/FileDescriptor.h"
#include "platform/FileWriting.h"
#include "platform/ParentFolder.h"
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

TrashResult failure(int error) {
    TrashResult result;
    result.error = error != 0 ? error : EIO;
    return result;
}

// The device of the folder, or of its nearest existing ancestor when it is not there yet.
bool deviceOfNearest(std::string path, dev_t& device) {
    struct stat st {};
    for (;;) {
        if (::stat(path.c_str(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        std::string parent = PathUtils::deletingLastComponent(path);
        if (parent == path) {
            return false;
        }
        path = parent;
    }
}

// The mount point that holds the folder: the highest ancestor on the same device.
std::string topDirectory(const std::string& realFolder, dev_t device) {
    std::string current = realFolder;
    while (current != "/") {
        std::string parent = PathUtils::deletingLastComponent(current);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) {
            return current;
        }
        current = parent;
    }
    return current;
}

// "$topdir/.Trash-$uid", made when missing. Refused when it is anything but our own folder:
// a link planted there could send the item elsewhere.
int prepareTopTrash(const std::string& trash) {
    struct stat st {};
    if (::lstat(trash.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            return errno;
        }
        if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (::lstat(trash.c_str(), &st) != 0) {
            return errno;
        }
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        return EPERM;
    }
    return 0;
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

// The root of the file system, or a folder on another device than the folder above it.
bool isVolumeTop(const std::string& folder) {
    if (folder == "/") {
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

// Cuts a name to at most size bytes without splitting a UTF-8 sequence.
std::string truncated(std::string_view name, std::size_t size) {
    if (name.size() <= size) {
        return std::string(name);
    }
    while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) {
        --size;
    }
    return std::string(name.substr(0, size));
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

TrashResult moveInto(const std::string& trash, int parentFd, const std::string& name, const std::string& originalPath,
                     bool isFolder) {
    std::string files = trash + "/files";
    std::string info = trash + "/info";
    for (const auto& folder : {files, info}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return failure(errno);
        }
    }
    const FileDescriptor filesFd(::open(files.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor infoFd(::open(info.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!filesFd.valid() || !infoFd.valid()) {
        return failure(errno);
    }
    std::string content =
        "[Trash Info]\nPath=" + percentEncoded(originalPath) + "\nDeletionDate=" + deletionDate() + "\n";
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
            return failure(errno);
        }
        int writeError = FileWriting::writeAll(infoFile.get(), content);
        if (const int closeError = infoFile.close(); writeError == 0) {
            writeError = closeError;
        }
        if (writeError != 0) {
            ::unlinkat(infoFd.get(), infoName.c_str(), 0);
            return failure(writeError);
        }
        int error = FileWriting::moveWithoutReplacing(parentFd, name, filesFd.get(), candidate, isFolder);
        if (error == 0) {
            TrashResult result;
            result.success = true;
            result.trashedPath = files + "/" + candidate;
            return result;
        }
        ::unlinkat(infoFd.get(), infoName.c_str(), 0);
        if (error != EEXIST) {
            return failure(error);
        }
    }
    return failure(EEXIST);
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
    return moveToTrash(parent.fd(), parent.realPath(), parent.name(), homeTrash);
}

TrashResult moveToTrash(int parentFd, const std::string& realParent, const std::string& name,
                        const std::string& homeTrash) {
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

    dev_t homeDevice{};
    if (deviceOfNearest(homeTrash, homeDevice) && homeDevice == item.st_dev) {
        if (int error = FileWriting::makeFolders(homeTrash); error != 0) {
            return failure(error);
        }
        return moveInto(homeTrash, parentFd, name, originalPath, isFolder);
    }
    std::string trash =
        PathUtils::appending(topDirectory(realParent, item.st_dev), ".Trash-" + std::to_string(::getuid()));
    if (int error = prepareTopTrash(trash); error != 0) {
        return failure(error);
    }
    return moveInto(trash, parentFd, name, originalPath, isFolder);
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
    for (std::size_t start = 1; start < realPath.size();) {
        std::size_t end = realPath.find('/', start);
        if (end == std::string::npos) {
            end = realPath.size();
        }
        const std::string_view component(realPath.data() + start, end - start);
        if (isTrashFolderName(component) && isVolumeTop(realPath.substr(0, start > 1 ? start - 1 : 1))) {
            return true;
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
