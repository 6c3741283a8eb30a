#pragma once

#include "platform/MountTable.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace qnt {

struct TrashResult {
    bool success = false;
    std::string trashedPath; // where the item now lies: <trash>/files/<name>; empty on failure
    // errno of the step that failed; 0 on success. ENOENT without a trashFolder only where the
    // item's own place was found empty: a rename says it too when its target folder went away.
    int error = 0;
    // On failure, when the Trash's side failed rather than the item's: the Trash folder that could
    // not be made, opened or written to (the home trash, "$topdir/.Trash-$uid", or the "files" or
    // "info" folder inside one; error tells why). Empty otherwise.
    std::string trashFolder;
    // On failure, when no Trash on the item's mount can take it (the top of the mount cannot be
    // used, or the move would have to leave the mount): the top folder of that mount. Empty
    // otherwise.
    std::string unusableTrashOn;
    // On failure, when the item's own file system refused to move it within itself (EXDEV with
    // the Trash folder on the item's mount and device, as an overlay refuses for a folder of its
    // lower layer): the top folder of that mount. Empty otherwise; the Trash folder that lies on
    // another disk is named in trashFolder instead.
    std::string refusedByFileSystemAt;
    // On failure: the item was not the one the caller expected when it was to be moved (see
    // moveToTrash); nothing was moved and no record is left.
    bool itemChanged = false;
    // On failure: the item is a folder that holds the Trash it was to go into (named in
    // trashFolder); nothing was made, written or moved.
    bool trashInsideItem = false;
    // The folders this call made (the Trash, its files and info folders, and the folders above
    // a home trash that were missing), outermost first; set on success and on failure alike.
    std::vector<std::string> madeFolders;
};

// The freedesktop.org Trash: the home trash for items on the home trash's mount, else the Trash
// at the top of the item's own mount ("$topdir/.Trash/$uid" or "$topdir/.Trash-$uid").
namespace Trash {

// "$XDG_DATA_HOME/Trash" when XDG_DATA_HOME is set to an absolute path, else
// realHome + "/.local/share/Trash".
[[nodiscard]] std::string homeTrashDirectory(std::string_view realHome);

// Moves the item at path (an absolute path, taken byte for byte; a final symbolic link is moved
// itself, never its target) into the Trash: the item's folder is opened and the move done there
// (see below). homeTrash is the home trash folder (homeTrashDirectory() in production).
[[nodiscard]] TrashResult moveToTrash(const std::string& path, const std::string& homeTrash);

// Moves the item name inside the open folder parentFd, whose real path is realParent, into the
// Trash. The item's mount (from mounts, the mount table as the caller read it; nothing where it
// cannot be read) decides which: the home trash (created when
// missing) when it lies on the item's mount and device; else the Trash at the top of the item's
// mount, "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder with the sticky bit, else
// "$topdir/.Trash-$uid" (made with mode 0700); a subvolume's own device starts a top of its own.
// The name is reserved by creating its .trashinfo file exclusively, then the item is renamed
// without replacing anything: a name already taken in the Trash gets the next free variant
// ("name.2.ext", ...). Never copies and never overwrites. The record names realParent/name as
// the original place, relative to $topdir in a top-level Trash. isExpected, when given, is asked
// about the entry as the folder shows it (not followed) immediately before the rename: when it
// answers false, or the entry cannot be examined, nothing is moved.
using ItemCheck = std::function<bool(const struct stat& entry)>;
[[nodiscard]] TrashResult moveToTrash(int parentFd, const std::string& realParent, const std::string& name,
                                      const std::string& homeTrash, const std::optional<std::vector<Mount>>& mounts,
                                      const ItemCheck& isExpected = {});

// Whether realPath (a path without links) is one of the Trash's own folders or lies inside one:
// the home trash with its files and info folders, and the ".Trash-<uid>" and ".Trash" folders at
// the top of every mount (bind mounts included) and of every device. Moving or removing any of
// them would separate trashed items from their records.
[[nodiscard]] bool isTrashFolderOrInside(const std::string& realPath, const std::string& homeTrash);

// The .trashinfo file that belongs to a trashed item (<trash>/info/<name>.trashinfo), for
// whoever puts the item back by hand.
[[nodiscard]] std::string infoFileFor(std::string_view trashedPath);

} // namespace Trash
} // namespace qnt
