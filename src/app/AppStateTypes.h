#pragma once

// The values the application state hands around and keeps, apart from the state itself.

#include "app/TreeFollow.h"
#include "model/FileNode.h"
#include "model/FileNodeHardLinks.h"
#include "services/BTMScanner.h"
#include "services/DeletionService.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qnt::state {

// A folder the overview offers for one-click authorisation. Identity is the path.
struct RecommendedDirectory {
    std::string name;     // translation key of the row title
    std::string path;     // absolute path
    std::string subtitle; // translation key of the row description
    std::string icon;     // symbol name
    bool operator==(const RecommendedDirectory&) const = default;
};

// How a read of the Background Task Management records ended: the records, or the reader's
// message in the interface language (then no records).
struct BTMReadOutcome {
    std::vector<BTMItem> items;
    std::optional<std::string> error;
};

// What a deletion of tree nodes would take and free, for its confirmation to promise.
struct DeletionPromise {
    std::size_t files = 0;
    std::int64_t bytes = 0;
};

// What a deletion did, handed from the deleting thread to the main thread.
struct DeletionRun {
    std::vector<DeletionOutcome> outcomes; // one per path, in order
    // When asked for: what deleting the paths frees, measured before deleting (a file they
    // share counts once, one that another name keeps not at all).
    std::int64_t measuredBytes = 0;
    // Nodes of the tree whose items went, in order: detached on the main thread before the run
    // is applied, a slice at a time, so that the window answers whatever their number.
    std::vector<FileNode::Ptr> gone;
    // Filled as they are detached: the blocks other names of their files keep (not freed).
    std::int64_t keptByOtherNames = 0;
    // Whether gone holds the node of every path asked for that went.
    bool byNode = false;
    // What each item handed to the deletion did on the disk, and what the tree is to do.
    std::vector<DiskChange> changes;
    TreeFollowPlan follow;
};

// What a look on the deleting thread finds before the first file goes (it reads the disk): the
// files it holds back, each a failed outcome with its reason, and what must still hold right
// before each other one goes, by its path in the tree (its refusal then, or nothing).
struct FilesChecked {
    std::vector<DeletionOutcome> refused;
    std::unordered_map<std::string, std::function<std::optional<std::string>()>> beforeActing;
};

// A folder of the tree measured again: what the tree showed below it when the measure began.
struct Remeasure {
    std::vector<FileNode::Ptr> folders; // in pre-order, the folder itself first
    std::vector<FileNode::Ptr> files;
    // The folders beyond another mount inside it, which the measure does not enter.
    FileNodeHardLinks::FolderSet unmeasured;
    std::uint64_t edits = 0; // the state's count of changes of the tree then
};

// How the state keeps its tree following the disk between deletions.
struct TreeFollowing {
    // Of the last deletion: for each path it moved into the Trash, its names in the tree there.
    std::map<std::string, std::vector<std::string>> trashedNames;
    // Whether mounts inside the tree's folder may show one place twice (a folder bound there).
    bool mountsShowTwice = false;
    // The folders waiting to be measured again, and whether a measure runs.
    std::deque<std::weak_ptr<FileNode>> measureQueue;
    bool measuring = false;
};

// A scan asked for while a deletion ran, waiting for it to end.
struct WaitingScan {
    std::string path;
    std::int64_t generation = 0;
    ScanCancellation::Ptr token;
};

// The protection shown for an item whose path the kernel cannot take in one call.
struct ShownVerdict {
    std::weak_ptr<FileNode> node;
    std::optional<PlaceVerdict> verdict;
    bool judging = false;
    // Arrived and not yet asked for: the page rebuilt for it takes it without judging again.
    bool fresh = false;
    std::uint64_t arrivals = 0;
};

} // namespace qnt::state
