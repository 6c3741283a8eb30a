#pragma once

#include <string>
#include <string_view>

namespace qnt {

struct TrashResult {
    bool success = false;
    std::string trashedPath; // where the item now lies: <trash>/files/<name>; empty on failure
    int error = 0;           // errno of the step that failed; 0 on success
};

// The freedesktop.org Trash: the home trash for items on the home trash's device,
// "$topdir/.Trash-$uid" for items on any other device.
namespace Trash {

// "$XDG_DATA_HOME/Trash" when XDG_DATA_HOME is set to an absolute path, else
// realHome + "/.local/share/Trash".
[[nodiscard]] std::string homeTrashDirectory(std::string_view realHome);

// Moves the item at path (an absolute path, taken byte for byte; a final symbolic link is moved
// itself, never its target) into the Trash. The name is reserved by creating its .trashinfo file
// exclusively, then the item is renamed without replacing anything: a name already taken in the
// Trash gets the next free variant ("name.2.ext", ...). Never copies and never overwrites.
// homeTrash is the home trash folder (homeTrashDirectory() in production), created when missing.
[[nodiscard]] TrashResult moveToTrash(const std::string& path, const std::string& homeTrash);

// The .trashinfo file that belongs to a trashed item (<trash>/info/<name>.trashinfo), for
// whoever puts the item back by hand.
[[nodiscard]] std::string infoFileFor(std::string_view trashedPath);

namespace detail {
// The move used where the file system lacks RENAME_NOREPLACE: source (an item that is not a
// mount point) to name inside the open folder. 0, EEXIST when something already has that name
// (it is left as it was), or another errno. Exposed for tests.
[[nodiscard]] int moveByLinkOrPlaceholder(const std::string& source, int folderFd, const std::string& name,
                                          bool isFolder);
} // namespace detail

} // namespace Trash
} // namespace qnt
