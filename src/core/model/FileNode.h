#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qnt {

// One node of a scanned tree: a directory, or a file large enough to be shown on its own.
// Identity is the object; the tree is owned top-down (strong children, weak parent). Nodes live
// in shared pointers (the walks hand out shared pointers to the nodes they find).
// A tree has no lock of its own: its owner keeps walks on other threads (collectFiles,
// largestFile, path) and detaches of the same tree from running at the same time.
class FileNode : public std::enable_shared_from_this<FileNode> {
public:
    using Ptr = std::shared_ptr<FileNode>;
    using TimePoint = std::chrono::system_clock::time_point;

    // A directory (or, with isDirectory false, a bare file) node with every counter at 0.
    static Ptr makeDirectory(std::string name, bool isDirectory = true);
    // A file node with fileCount 1.
    static Ptr makeFile(std::string fileName, std::int64_t size, std::int64_t logicalSize,
                        std::optional<TimePoint> modifiedAt);

    FileNode(std::string name, bool isDirectory);
    FileNode(const FileNode&) = delete;
    FileNode& operator=(const FileNode&) = delete;
    // Releases the subtree without recursion, so a tree of any depth can be dropped on any thread.
    ~FileNode();

    // For the root: the full standardised path of the scanned folder; else the last component.
    const std::string name;
    const bool isDirectory;
    std::weak_ptr<FileNode> parent;
    std::vector<Ptr> children;
    std::int64_t size = 0;
    std::int64_t logicalSize = 0;
    std::int64_t fileCount = 0;
    std::int64_t dirCount = 0;
    std::int64_t ownSize = 0;
    std::int64_t ownFileCount = 0;
    std::int64_t smallFileBytes = 0;
    std::int64_t smallFileCount = 0;
    bool isUnreadable = false;
    std::optional<TimePoint> modifiedAt;
    bool isPackage = false;

    // The 26 lowercased extensions of packages shown as one item ("app", "bundle", ...).
    static const std::unordered_set<std::string>& packageExtensions();

    // Makes this node the child's parent and appends it; no totals are touched.
    void append(const Ptr& child);
    // Totals bottom-up and children ordered by size (then Finder-like name order); idempotent.
    // Works without recursion, whatever the depth of the tree.
    void finalizeTree();
    // Detaches this node from its parent and takes its totals off every ancestor (never below 0).
    // Does nothing when there is no parent or this node is not among its children.
    void removeFromParentAdjustingAncestors();

    // Full path rebuilt from the parent chain on every call; a detached node has only its name
    // (so callers that touch the file must check that the result is absolute).
    [[nodiscard]] std::string path() const;
    // Adds a child's name to its folder's path the way path() joins every level: below the disk
    // root "/" + name, below any other folder "/" and the name. Whatever builds the paths of a
    // tree's nodes itself goes through here, so that its paths equal path() byte for byte.
    static void appendChildName(std::string& folderPath, std::string_view name);
    // The name to show: the name for a child; for the root its last component, or the translated
    // whole-disk text for "/".
    [[nodiscard]] std::string displayName() const;
    // Translated kind: package, folder, single file, or "<EXT> file" from the name's extension.
    [[nodiscard]] std::string kindLabel() const;
    // Every file node of the subtree with size >= minSize, in explicit-stack order (last child first).
    [[nodiscard]] std::vector<Ptr> collectFiles(std::int64_t minSize) const;
    struct FileWithPath {
        Ptr node;
        std::string path;
    };
    // collectFiles with each file's full path, built on the way down rather than by walking every
    // file's parent chain.
    [[nodiscard]] std::vector<FileWithPath> collectFilesWithPaths(std::int64_t minSize) const;
    // The walk of collectFiles, with each folder's full path made once: onFolder gets the path of
    // every folder as the walk reaches it (for a file node walked alone, the path of the folder
    // it lies in), onFile every file node with size >= minSize and the number of its folder
    // (0 for the first folder onFolder got, and so on).
    void walkFilesByFolder(std::int64_t minSize, const std::function<void(const std::string&)>& onFolder,
                           const std::function<void(const Ptr&, std::size_t)>& onFile) const;
    // The largest file node of the subtree (the first examined wins ties); null when there is none.
    [[nodiscard]] Ptr largestFile() const;
    [[nodiscard]] const void* id() const { return this; }
};

} // namespace qnt
