#pragma once

#include "platform/Obstacle.h"
#include "services/DeletionService.h"
#include "services/TreeRemover.h"

#include <string>

struct stat;

namespace qnt {

class ParentFolder;
struct TrashResult;

// The localised texts that say why a deletion did not happen, each naming its real cause.
namespace DeletionFailure {

// Whether the item (an application bundle by its name's extension) belongs to another account
// than the one running the program. st is the item's own status (a final link not followed).
[[nodiscard]] bool isRootOwnedAppBundle(const std::string& name, const struct stat& st);

// The text for an application bundle owned by another account that Finder did not delete either,
// naming the bundle at path.
[[nodiscard]] std::string rootOwnedText(const std::string& path);

// The text for a failed file operation (an errno value) on path. A permission failure advises
// administrator rights only to a process that does not have them.
[[nodiscard]] std::string readableError(int error, const std::string& path);

// The text for an item that is no longer the one the user was shown (another took its name, or a
// copy's content was rewritten): it was left alone.
[[nodiscard]] std::string changedText();
// The same for the entry inside parent, unless what stands at its name now is a mount attached
// there since: then the text names the mount, the one thing the user can undo.
[[nodiscard]] std::string changedText(const ParentFolder& parent);

// The text for a mount attached at mountPoint, whose content was left alone.
[[nodiscard]] std::string mountedText(const std::string& mountPoint);

// The text for what stood in the way (its where an absolute path) of a deletion in mode: a folder
// this account cannot write to is named with its owner, or, where it is this account's own, with
// its missing write permission; the administrator's rights are
// advised only where the deletion has them to offer (a permanent one, by an ordinary account).
// Empty for Obstacle::none.
[[nodiscard]] std::string obstacleText(const ObstacleAt& obstacle, DeletionMode mode);

// Why a removal of the item in parent (a folder with everything in it) stopped: the obstacle it
// met, else its error.
[[nodiscard]] std::string removalText(const Removal& removal, const ParentFolder& parent);

// Why a move to the Trash failed: the item's disk, the Trash's own folder (which one, and why: one
// on another disk than the item, or one that cannot be written while the item's disk can, included),
// a folder that holds the Trash, the item's file system where it refuses the move itself, the
// mount, the folder that cannot be written, or the item inside parent.
[[nodiscard]] std::string trashFailureText(const TrashResult& trashed, const ParentFolder& parent);

} // namespace DeletionFailure
} // namespace qnt
