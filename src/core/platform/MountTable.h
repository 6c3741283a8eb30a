#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// One mount as /proc/self/mountinfo lists it. A folder bound to a second place is a mount of its
// own there, with the same device as the original: only the mount tells the two places apart,
// and rename() never crosses from one mount to another.
struct Mount {
    long long id = 0;       // the kernel's mount id (statx's stx_mnt_id names the same)
    std::string mountPoint; // where it is mounted, as this process sees it: absolute, escapes decoded
};

namespace MountTable {

// The mounts that mountinfo text lists, in its order: of two mounts at one place the later lies
// on top. A line without an id, a device field and an absolute mount point is skipped; the
// mount point's octal escapes ("\040" for a space) are decoded, other backslashes kept.
[[nodiscard]] std::vector<Mount> parse(std::string_view text);

// The mounts of this process; nothing when /proc/self/mountinfo cannot be read.
[[nodiscard]] std::optional<std::vector<Mount>> current();

// The mount that holds realPath (absolute, without links): the one whose mount point is realPath
// or its longest ancestor by whole components; of several at that place, the last listed. Null
// when none does.
[[nodiscard]] const Mount* holding(const std::vector<Mount>& mounts, std::string_view realPath);

// The mount the open file fd lies on: the kernel's answer where it gives one, else the mount
// holding fallbackPath (the file's real path). Null when neither tells.
[[nodiscard]] const Mount* of(const std::vector<Mount>& mounts, int fd, std::string_view fallbackPath);

// Whether folder (absolute, without links) is the place some mount is mounted at.
[[nodiscard]] bool isMountPoint(const std::vector<Mount>& mounts, std::string_view folder);

} // namespace MountTable
} // namespace qnt
