#pragma once

#include "engine/DiskScanner.h"
#include "model/FileNode.h"
#include "platform/FileIdentity.h"
#include "platform/MountTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

// What the shown tree is to do after a deletion, so that it stays what a scan of its folder would
// find: worked out on the deleting thread, which reads the mount table and the disk, and carried
// out by the state on the main thread.

namespace qnt {

// A name under which a tree reaches a place, in the tree's terms (below its root's path).
struct PlaceName {
    std::string path;
    bool asked = false;      // the path the deletion was asked for
    bool mountPoint = false; // a mount is attached there: it still shows what it shows
};

// What one item handed to the deletion service did on the disk.
struct DiskChange {
    std::string url;    // the path as asked
    ItemIdentity shown; // the item the request named
    bool gone = false;  // it left its place: moved to the Trash or removed
    bool removedInPart = false;
    std::optional<std::string> trashedURL;     // where a move to the Trash put it
    std::vector<std::string> madeTrashFolders; // the Trash folders the move made, outermost first
    // Every name of the item in the tree as the mounts showed it before it went (a bind of the
    // folder it was gets another root once it is moved or removed).
    std::vector<PlaceName> names;
};

struct TreeFollowPlan {
    using Name = PlaceName;
    // Every name of a place a change reached (the item gone, or the folder removed in part).
    struct Place {
        std::size_t change = 0;
        std::vector<Name> names;
    };
    // An entry a change brought into a folder the tree shows (an item moved into a Trash folder,
    // its record there, a Trash folder a move made), found on the disk; neither a folder nor a
    // file where the look could not tell (the folder is then measured again). The files that came
    // into one folder are one arrival, made ready to be taken in together (FileNode::madeAhead):
    // the window then takes in the 100,000 files and records a move put into a Trash the tree
    // shows in one pass for each of the two folders.
    struct Arrival {
        FileNode::Ptr folder;
        std::string name;      // the first entry's
        FileNode::Ptr scanned; // a folder, scanned whole (the scan's root)
        FileNode::FoundFiles files;
    };
    // The names in the tree of where a move put an item.
    struct Trashed {
        std::size_t change = 0;
        std::vector<std::string> names;
    };
    FileNode::Ptr root;
    std::int64_t threshold = 0;
    // Mounts inside the tree's folder may show one place twice (a folder bound there).
    bool twins = false;
    std::vector<Place> places;
    std::vector<Arrival> arrivals;
    std::vector<Trashed> trashed;
};

namespace TreeFollow {

// The mounts as they are now, against the place of the tree's root: read once for a run of
// items, on the thread that deletes.
class Places {
public:
    explicit Places(const FileNode::Ptr& root);
    // Every name in the tree of the item at path: the path itself, wherever a mount shows the
    // same place (a folder bound inside the scanned folder shows it a second time), and where a
    // mount shows a folder inside it.
    [[nodiscard]] std::vector<PlaceName> namesOf(const std::string& path) const;
    // Whether two mounts that show something inside the root are of one file system: then one
    // place may be seen there twice.
    [[nodiscard]] bool twins() const;
    // Reads the mounts again: a folder that went may have been what a mount showed, which then
    // shows it where it went (a move) or shows nothing left (a removal).
    void reread();

private:
    [[nodiscard]] std::optional<std::string> fromReal(const std::string& place) const;
    // Where the item at path really lies: its folder's real path (that of the folder asked for
    // last is kept: a run's items mostly share folders) and its own name.
    [[nodiscard]] std::string realPlaceOf(const std::string& path) const;
    std::string m_path;
    std::string m_real; // empty where it cannot be told
    std::optional<std::vector<Mount>> m_mounts;
    mutable std::string m_lastFolder;
    mutable std::string m_lastFolderReal;
};

using ScanTree = std::function<FileNode::Ptr(const std::string&, std::int64_t, const ScanCancellation&,
                                             const DiskScanner::ProgressCallback&)>;

// How far the tree at root goes along path: the deepest node it shows on the way (root itself for
// root's path), that node's path, and where the tree ends before path the entry after it (empty
// when it shows path itself). Nothing for a path outside root. Empty components are skipped.
struct Reach {
    FileNode::Ptr node;
    std::string nodePath;
    std::string missing;
};
[[nodiscard]] std::optional<Reach> reach(const FileNode::Ptr& root, const std::string& path);

// The plan for the changes against the tree at root (read under guard, held shared), its small
// files folded by threshold. Empty without a root.
[[nodiscard]] TreeFollowPlan plan(const std::vector<DiskChange>& changes, const FileNode::Ptr& root,
                                  std::shared_mutex& guard, std::int64_t threshold, const ScanTree& scan);

} // namespace TreeFollow
} // namespace qnt
