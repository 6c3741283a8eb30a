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
    long long id = 0;                // the kernel's mount id (statx's stx_mnt_id names the same)
    std::string device;              // the file system's device, "major:minor" as listed
    std::string root;                // the folder of that file system it shows ("/etc" for a bind of /etc), decoded
    std::string mountPoint;          // where it is mounted, as this process sees it: absolute, escapes decoded
    long long parentId = 0;          // the mount it is attached to (0: not known)
    bool readOnly = false;           // this mount is read-only ("ro" among its own options)
    bool fileSystemReadOnly = false; // the file system itself is ("ro" among its options after "-")
    std::string fileSystemType{};    // as listed after "-" ("ext4", "overlay", "tmpfs"); empty when absent
    // A later mount covers it: one attached at the same place on top of it, or one attached to the
    // same parent at a folder above its mount point, or it lies on a mount so covered. Nothing of
    // it can be reached at its mount point any more; it still holds its files, reached elsewhere.
    bool covered = false;
};

namespace MountTable {

// The mounts that mountinfo text lists, in its order: of two mounts at one place the later lies
// on top. A line without an id, a device field and an absolute mount point is skipped; the
// mount point's and the root's octal escapes ("\040" for a space) are decoded, other backslashes
// kept (a root that is not a path, as a namespace file's, is kept as listed). Each mount is marked
// covered when the others listed tell (by their parent ids) that a later mount hides it.
[[nodiscard]] std::vector<Mount> parse(std::string_view text);

// The text of /proc/self/mountinfo as it is now; nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> currentText();

// The mounts of this process; nothing when /proc/self/mountinfo cannot be read.
[[nodiscard]] std::optional<std::vector<Mount>> current();

// The mount that holds realPath (absolute, without links): the one not covered whose mount point
// is realPath or its longest ancestor by whole components; of several at that place, the last
// listed. Null when none does.
[[nodiscard]] const Mount* holding(const std::vector<Mount>& mounts, std::string_view realPath);

// The mount the open file fd lies on: the kernel's answer where it gives one, else the mount
// holding fallbackPath (the file's real path). Null when neither tells.
[[nodiscard]] const Mount* of(const std::vector<Mount>& mounts, int fd, std::string_view fallbackPath);

// Whether folder (absolute, without links) is the place some mount is mounted at.
[[nodiscard]] bool isMountPoint(const std::vector<Mount>& mounts, std::string_view folder);

// The outermost mount whose mount point is realPath itself or lies inside it (by whole
// components); null when none does.
[[nodiscard]] const Mount* mountedAtOrBelow(const std::vector<Mount>& mounts, std::string_view realPath);

// The other places where realPath, which lies on mount, can also be found. realPath lies at
// mount's root followed by its part below mount's mount point inside the file system; every other
// mount of the same device whose root holds that shows it too, below its own mount point:
// "/etc/hostname" for "/home/u/view/hostname" when "/etc" is bound at "/home/u/view" and the file
// system is mounted at "/", and the other way round; "/etc/x" for "/mnt/top/@/etc/x" when the
// subvolume "@" is mounted at "/" and the top level at "/mnt/top". A place that another mount
// covers now (the other one is covered, or a mount inside it is attached over the place) shows
// something else and is left out. In the table's order; empty when realPath is not below
// mount's mount point.
[[nodiscard]] std::vector<std::string> samePlaceElsewhere(const std::vector<Mount>& mounts, const Mount& mount,
                                                          std::string_view realPath);

// The mount points of the other mounts of mount's file system that show a folder lying strictly
// inside realPath (which lies on mount): whatever removes realPath empties them. "/var/tmp" for
// "/home/u/top/a" when "top/a/sub" of a memory file system mounted at "/home/u/top" is bound at
// "/var/tmp". A covered mount shows nothing. In the table's order.
[[nodiscard]] std::vector<std::string> showingInside(const std::vector<Mount>& mounts, const Mount& mount,
                                                     std::string_view realPath);

// path as the mount table writes it: a space, tab, line feed and backslash as "\ooo".
[[nodiscard]] std::string encoded(std::string_view path);

} // namespace MountTable
} // namespace qnt
