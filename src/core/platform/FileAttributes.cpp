/*
 * Looks at one entry relative to an open folder, without following a final link or setting off an
 * automount. Where statx with mount ids exists at build time, it fills in the device, the mount id
 * and three flags. Otherwise it fills in only the device and leaves the rest at their defaults.
 */
#include "platform/FileAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qnt {

std::optional<FileAttributes> FileAttributes::of(int dirFd, const std::string& name) {
    FileAttributes attributes;
#ifdef STATX_MNT_ID
    struct statx status {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(dirFd, name.c_str(), flags, STATX_TYPE | STATX_MNT_ID, &status) != 0) {
        return std::nullopt;
    }
    attributes.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    // When the kernel leaves the mount id out of the mask, mountId stays 0, which isOtherMount
    // treats as unknown.
    if ((status.stx_mask & STATX_MNT_ID) != 0) {
        attributes.mountId = static_cast<long long>(status.stx_mnt_id);
    }
    const auto flag = [&status](std::uint64_t bit) {
        // A flag counts only when the kernel says it supports it and it is also set.
        return (status.stx_attributes_mask & bit) != 0 && (status.stx_attributes & bit) != 0;
    };
    attributes.mountRoot = flag(STATX_ATTR_MOUNT_ROOT);
    attributes.immutable = flag(STATX_ATTR_IMMUTABLE);
    attributes.appendOnly = flag(STATX_ATTR_APPEND);
#else
    struct stat status {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::fstatat(dirFd, name.c_str(), &status, flags) != 0) {
        return std::nullopt;
    }
    attributes.device = static_cast<std::uint64_t>(status.st_dev);
#endif
    return attributes;
}

} // namespace qnt
