#pragma once

#include <string>
#include <sys/types.h>

namespace qnt {

// What stood in the way of removing or moving something, where the file system can tell.
enum class Obstacle {
    none,
    mount,            // another mount is attached there
    immutable,        // marked immutable (chattr +i)
    appendOnly,       // marked append-only (chattr +a)
    unwritableFolder, // this account cannot write to the folder that holds the entry
    unwritableItem,   // the entry is a folder that a move writes to, and this account cannot
    stickyFolder,     // the folder lets only an entry's owner remove or rename it (as /tmp does)
};

struct ObstacleAt {
    Obstacle kind = Obstacle::none;
    // The folder or the entry that carries it: the folder path given to obstacleOf(), or that
    // path and the entry's name joined.
    std::string where;
    uid_t owner = 0; // the owner of what carries an unwritable kind; of the entry in a sticky folder
};

// Whether the administrator's rights get past the obstacle: nothing but the permissions stood in
// the way. No one's rights undo a mount or a flag.
[[nodiscard]] inline bool yieldsToAdministrator(Obstacle kind) {
    return kind == Obstacle::none || kind == Obstacle::unwritableFolder || kind == Obstacle::unwritableItem ||
           kind == Obstacle::stickyFolder;
}

// Why the entry name inside the open folder dirFd (whose path, as the caller names it, is folder;
// empty for the caller's own starting point) could not be removed or moved when that failed with
// error: a mount attached at it, the immutable or append-only flag on it or else on the folder
// (either refuses the removal of the entry) and, for a permission failure, the folder that this
// account cannot write to, a sticky folder where the entry is another account's, or the entry
// itself when it is a folder that a move to another folder has to write to. Obstacle::none when it is none of these, or
// cannot be told.
[[nodiscard]] ObstacleAt obstacleOf(int dirFd, const std::string& folder, const std::string& name, int error);

} // namespace qnt
