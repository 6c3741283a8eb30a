#pragma once

#include "engine/ScanCancellation.h"
#include "model/FileNode.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// A set of at least two distinct files with byte-for-byte identical content.
struct DuplicateGroup {
    // The full-content SHA-256 shared by every file, 64 lower-case hexadecimal characters.
    std::string id;
    // The allocated size of the first file; among groups that waste as much, the larger comes
    // first. Copies of one content share their length, not their blocks: a sparse copy, one with
    // blocks kept past its end or one on a compressing file system takes more or less room.
    std::int64_t size = 0;
    // Oldest modification first (no date first), then by path.
    std::vector<FileNode::Ptr> files;
    // Each file as the finder last read it, one per file in the same order: what a deletion
    // checks a copy against. Empty for a group put together by other means.
    std::vector<FileStamp> found;

    // The length every copy has (the first file's); 0 for a group without files.
    [[nodiscard]] std::int64_t length() const;
    // What deleting this one name of a file frees: its blocks, unless another name of the file,
    // in the tree or outside it, keeps them. Reads the tree: on the thread that changes it, or
    // under its guard.
    [[nodiscard]] static std::int64_t freedByDeleting(const FileNode& file);
    // What the group wastes, the figure that orders the groups: what deleting every file but the
    // first frees. Reads the tree as freedByDeleting does. 0 for fewer than two files.
    [[nodiscard]] std::int64_t wastedBytes() const;
};

struct DuplicateProgress {
    enum class Phase { collecting, hashing, done };

    Phase phase = Phase::collecting;
    std::int64_t processed = 0;
    std::int64_t total = 0;
    // Sum of the lengths of the files whose whole content was hashed so far.
    std::int64_t bytesRead = 0;
    std::string currentPath;

    [[nodiscard]] static std::string rawValue(Phase phase);
    // Nothing for an unrecognised text.
    [[nodiscard]] static std::optional<Phase> phaseFromRawValue(std::string_view raw);
};

namespace DuplicateFinder {

using ProgressCallback = std::function<void(const DuplicateProgress&)>;

// The guard of a scanned tree. Its owner holds it exclusively while it changes the tree
// (detaching a deleted node); the finder holds it shared only while it copies, at the start of
// a run, the path, sizes and date of every file node it will consider, and at the end while it
// weighs the groups it found. In between it never touches the tree (the groups hand the nodes
// back), so a detach waits at most for that copy or that weighing, never for the hashing.
using TreeGuard = std::shared_mutex;

// Groups identical files among the file nodes of root's subtree whose length (logicalSize)
// reaches minSize: equal length, then equal SHA-256 of the first 64 KiB, then equal full
// SHA-256. The blocks a file takes play no part in it, only in what a group wastes, which
// orders the groups (then their size).
// Runs on the caller's thread and calls progress there: the stage boundaries always, in between
// at most one report per more than 0.15 s. Cancelled runs return an empty list without a final
// report. Files are only read, several at once on worker threads.
//
// A node whose path is not absolute (detached from its tree) is not considered. A file under a
// cloud-drive folder (Library/CloudStorage, Library/Mobile Documents, any case) is never opened.
// A candidate is opened without following a link and without blocking, and dropped unless it
// is still a regular file of the recorded logical size. Two paths of one file (same device and
// inode: hard links, bind mounts) are never grouped with each other: a group keeps the first of
// them in its file order.
//
// treeGuard: the tree's guard, or null when nothing can change the tree during the run.
[[nodiscard]] std::vector<DuplicateGroup> find(const FileNode::Ptr& root, std::int64_t minSize,
                                               const ScanCancellation& cancellation, const ProgressCallback& progress,
                                               TreeGuard* treeGuard = nullptr);

} // namespace DuplicateFinder
} // namespace qnt
