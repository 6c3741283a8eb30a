#pragma once

#include "platform/FileDescriptor.h"

#include <string>
#include <string_view>

namespace qnt {

// The folder an item lies in, opened (links on the way to it followed) and named by the real path
// of the folder that was opened, together with the item's own name, which is never resolved.
// Whoever decides on realPath() and then works relative to fd() acts on the place that was
// decided on: a folder on the way swapped for a link afterwards cannot lead the work elsewhere.
class ParentFolder {
public:
    // Opens the folder of path, an absolute path with at least one component below the root
    // (standardised: no ".", "..", repeated or trailing slashes). On failure valid() is false and
    // error() tells why: ENOENT or ENOTDIR when a folder on the way is missing (the item cannot
    // exist), EINVAL for a path of the wrong form, else the errno of the step that failed. A path
    // longer than the kernel takes in one call is reached too; past the part the kernel takes, no
    // link on the way is followed (ELOOP).
    [[nodiscard]] static ParentFolder open(std::string_view path);

    [[nodiscard]] bool valid() const { return m_folder.valid(); }
    [[nodiscard]] int error() const { return m_error; }
    // Good for the *at calls (openat, fstatat, renameat, unlinkat, linkat); not for reading.
    [[nodiscard]] int fd() const { return m_folder.get(); }
    // The real path of the opened folder: absolute, without links, "." or "..".
    [[nodiscard]] const std::string& realPath() const { return m_realPath; }
    [[nodiscard]] const std::string& name() const { return m_name; }
    // realPath() + "/" + name(): where the item really lies, its own name kept as given.
    [[nodiscard]] std::string itemPath() const;

private:
    FileDescriptor m_folder;
    std::string m_realPath;
    std::string m_name;
    int m_error = 0;
};

// The real path of path (every link on the way and at its end followed, "." and ".." resolved);
// empty when something on the way is missing or cannot be looked at.
[[nodiscard]] std::string realPath(std::string_view path);

// The path by which the kernel knows the folder fd refers to, checked to lead to that very folder
// now; empty when it cannot be told (the folder was removed, or no way to ask). fallbackPath is
// tried where the kernel cannot be asked: its real path counts when it leads to the same folder.
[[nodiscard]] std::string realPathOfFolder(int fd, std::string_view fallbackPath);

} // namespace qnt
