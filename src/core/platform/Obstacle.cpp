#include "platform/Obstacle.h"

#include "platform/FileAttributes.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt {
namespace {

Obstacle flagOf(const FileAttributes& attributes) {
    if (attributes.immutable) {
        return Obstacle::immutable;
    }
    return attributes.appendOnly ? Obstacle::appendOnly : Obstacle::none;
}

// Whether this account (its effective ids, as the kernel judges the operation) is refused mode
// on path inside dirFd ("." for the folder itself).
bool refused(int dirFd, const char* path, int mode) {
    return ::faccessat(dirFd, path, mode, AT_EACCESS) != 0 && errno == EACCES;
}

} // namespace

ObstacleAt obstacleOf(int dirFd, const std::string& folder, const std::string& name, int error) {
    const auto entry = FileAttributes::of(dirFd, name);
    if (entry && entry->mountRoot) {
        return {Obstacle::mount, PathUtils::appending(folder, name)};
    }
    if (entry && flagOf(*entry) != Obstacle::none) {
        return {flagOf(*entry), PathUtils::appending(folder, name)};
    }
    if (const auto holder = FileAttributes::of(dirFd, ""); holder && flagOf(*holder) != Obstacle::none) {
        return {flagOf(*holder), folder};
    }
    if (error != EACCES && error != EPERM) {
        return {};
    }
    struct stat folderStatus {};
    if (::fstatat(dirFd, "", &folderStatus, AT_EMPTY_PATH) != 0) {
        return {};
    }
    if (refused(dirFd, ".", W_OK | X_OK)) {
        return {Obstacle::unwritableFolder, folder, folderStatus.st_uid};
    }
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    // In a sticky folder only the entry's owner, the folder's owner or root may take an entry out.
    const uid_t self = ::geteuid();
    if ((folderStatus.st_mode & S_ISVTX) != 0 && self != 0 && st.st_uid != self && folderStatus.st_uid != self) {
        return {Obstacle::stickyFolder, PathUtils::appending(folder, name), st.st_uid};
    }
    if (S_ISDIR(st.st_mode) && refused(dirFd, name.c_str(), W_OK)) {
        return {Obstacle::unwritableItem, PathUtils::appending(folder, name), st.st_uid};
    }
    return {};
}

} // namespace qnt
