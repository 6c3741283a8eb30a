#pragma once

#include "platform/FileDescriptor.h"

#include <string>
#include <string_view>
#include <vector>

struct stat;

// Reaching an item by a path of any length. The kernel refuses a path of PATH_MAX bytes or more
// in one call, yet a folder tree can be far deeper than that: such a path is gone down in pieces,
// each one relative to the folder the piece before it opened. Paths shorter than the limit are
// handed to the kernel whole, as before.

namespace qnt::PathReach {

// Opens the folder reached from the open folder base through components (names, none of them
// empty, "." or ".."), following no link anywhere on the way. Folders passed through are only
// looked up in; the last one is opened with lastFlags (O_DIRECTORY and O_NOFOLLOW added). An
// empty list reopens base itself. errno tells why it failed (ELOOP for a link on the way).
[[nodiscard]] FileDescriptor openBelow(int base, const std::vector<std::string_view>& components, int lastFlags);

// An absolute path cut where the kernel stops taking it: head, its longest leading part the kernel
// takes in one call (whole components), and the names after it (empty for a short path).
struct Cut {
    std::string_view head;
    std::vector<std::string_view> rest;
};
[[nodiscard]] Cut cut(std::string_view path);

// The folder that holds the last name of path (absolute, standardised), opened only to work
// relative to: links on the part the kernel takes at once are followed as open() would follow
// them, and none after it. name receives the last name. errno tells why it failed.
[[nodiscard]] FileDescriptor openFolderOf(std::string_view path, std::string& name);

// open(path, flags) for a path of any length (the folders past the kernel's limit as
// openFolderOf reaches them). errno tells why it failed.
[[nodiscard]] FileDescriptor openItem(const std::string& path, int flags);

// lstat(path) for a path of any length: 0, or the errno of the step that failed.
[[nodiscard]] int examineItem(const std::string& path, struct stat& status);

} // namespace qnt::PathReach
