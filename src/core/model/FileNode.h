#pragma once

#include "platform/FileIdentity.h"
#include "platform/FileTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qnt {

class FileNodeHardLinks;

// An optional moment that takes no more room than the moment itself, so that a node of the tree
// stays small: a nanosecond count no moment has (-1) stands for none, on the earliest second
// there is, so that none orders before every real moment. Reads like std::optional.
class OptionalTime {
public:
    using TimePoint = FileTime;

    constexpr OptionalTime() noexcept = default;
    constexpr OptionalTime(std::nullopt_t) noexcept {}
    constexpr OptionalTime(TimePoint time) noexcept : m_time(time) {}
    constexpr OptionalTime(const std::optional<TimePoint>& time) noexcept : m_time(time.value_or(none())) {}

    [[nodiscard]] constexpr bool has_value() const noexcept { return m_time.nanoseconds >= 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr const TimePoint& operator*() const noexcept { return m_time; }
    constexpr const TimePoint* operator->() const noexcept { return &m_time; }
    constexpr operator std::optional<TimePoint>() const noexcept {
        return has_value() ? std::optional<TimePoint>(m_time) : std::nullopt;
    }
    constexpr void reset() noexcept { m_time = none(); }
    bool operator==(const OptionalTime&) const = default;
    // None first, then every moment in order.
    auto operator<=>(const OptionalTime&) const = default;

private:
    static constexpr TimePoint none() noexcept {
        TimePoint time;
        time.seconds = std::numeric_limits<std::int64_t>::min();
        time.nanoseconds = -1;
        return time;
    }
    TimePoint m_time = none();
};

// One node of a scanned tree: a directory, or a file large enough to be shown on its own.
// Identity is the object; the tree is owned top-down (strong children, weak parent). Nodes live
// in shared pointers (the walks hand out shared pointers to the nodes they find).
// A tree has no lock of its own: its owner keeps walks on other threads (collectFiles,
// largestFile, path) and detaches of the same tree from running at the same time.
class FileNode : public std::enable_shared_from_this<FileNode> {
public:
    using Ptr = std::shared_ptr<FileNode>;
    using TimePoint = FileTime;
    // How a deleted node's file or folder left: removed for good, or moved to the Trash, where its
    // names still link their files until the Trash is emptied.
    enum class Removal : std::uint8_t { permanent, toTrash };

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
    // What the scan found of a folder: bits of one byte, so that with isDirectory,
    // holdsUnreadContent and the device they fill one word of a node. Each is written while the
    // tree is built, by the one thread that makes or lists that folder, and only read afterwards.
    // Directory only: it could not be listed; it has no children and only its own entry's blocks.
    bool isUnreadable : 1 = false;
    bool isPackage : 1 = false;
    // Directory only: it could be listed but its entries not examined (no permission to enter
    // it); nothing it holds is counted or shown.
    bool isUnenterable : 1 = false;
    // Directory only: it or a folder below it could not be read whole, so its size and counts are
    // lower bounds. Set by finalizeTree, kept by detaching (a byte of its own: it changes while
    // the tree is shown).
    bool holdsUnreadContent = false;
    // With inode: the file or folder the scan found under this name, which a deletion takes only
    // while the name still leads to it. A device number fits in 32 bits on Linux and macOS (one
    // that did not would never match: its item would be left alone). Both 0 on a node no scan made.
    std::uint32_t device = 0;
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
    OptionalTime modifiedAt;
    std::uint64_t inode = 0;
    // On a scanned root: the names in the tree of files with several hard links, which detaching
    // consults; null on every other node.
    std::unique_ptr<FileNodeHardLinks> hardLinks;

    // The 26 lowercased extensions of packages shown as one item ("app", "bundle", ...).
    static const std::unordered_set<std::string>& packageExtensions();

    // Makes this node the child's parent and appends it; no totals are touched.
    void append(const Ptr& child);
    // Totals bottom-up and children ordered by size (then Finder-like name order); idempotent.
    // Works without recursion, whatever the depth of the tree.
    void finalizeTree();
    // Detaches this node from its parent and takes its totals off every ancestor (never below 0).
    // Does nothing when there is no parent or this node is not among its children. In a tree
    // whose root holds hardLinks, the blocks of a file whose counted name goes with this node
    // while another of its names stays in the tree move to that name and its folders (a file node
    // is made for it when the file was shown as one); those folders move up among their siblings
    // as far as their new size takes them. how tells the record whether the names still lie in the
    // Trash.
    void removeFromParentAdjustingAncestors(Removal how = Removal::permanent);
    // Recomputes this folder's totals from its own counters and its children's, as finalizeTree
    // does for its subtree, and passes the change on to every ancestor (never below 0). For a
    // folder whose counters were measured again.
    void refinalizeAdjustingAncestors();

    // The tree's one way of taking in what appeared on disk since it was scanned (what a move put
    // into a Trash folder, a Trash folder a move made), so that it stays what a scan of the whole
    // folder would find.
    //
    // Takes child into this folder: a finished subtree, a folder scanned on its own (named as its
    // entry here: asEntry) or a file node. Its totals and whether it holds content that could not
    // be read are added to this folder and every ancestor, each moving forward among its siblings
    // as far as its new size takes it. The record of hard links the child's scan made joins the
    // tree's (held by its root, made when missing): a file the tree counts already under another
    // name counts no bytes in the child, whose names become further names of it, as one scan of
    // the whole would have counted it once. Nothing happens when this is no folder or already
    // holds an item of the child's name.
    void adoptAdjustingAncestors(const Ptr& child);
    // What a look at one entry found of a file that is no folder.
    struct FoundFile {
        enum class Kind : std::uint8_t { regular, link, other };
        std::string name;
        Kind kind = Kind::regular;
        std::int64_t size = 0; // allocated bytes
        std::int64_t logicalSize = 0;
        std::optional<TimePoint> modifiedAt;
        FileIdentity identity;
        std::uint64_t links = 1;
    };
    // Takes files found in this folder into the tree as a scan would count them: each a node of
    // its own when it reaches threshold (a link never), else folded into this folder's counters. A
    // file with other names joins the tree's record; when another name in the tree counts it
    // already, it is a file without bytes here, as adoptAdjustingAncestors takes one. A file whose
    // name this folder shows already, or that comes twice, is left out; nothing happens when this
    // is no folder. All at once, whatever their number: the new nodes are put among the children
    // in one pass, and every ancestor's totals change once.
    void adoptFilesAdjustingAncestors(const std::vector<FoundFile>& files, std::int64_t threshold);
    // Files found in one folder, made ready to be taken in on the thread that found them: each
    // name once (the first), in the order of a folder's children, each with the node it becomes
    // should it be a node of its own (null for one folded into the folder), to be taken in once. Taking them in then
    // costs the window only their place among the children: 100,000 files moved into a Trash the tree shows come that
    // way.
    struct FoundFiles {
        std::vector<FoundFile> files;
        std::vector<Ptr> nodes; // one per file, or none
    };
    [[nodiscard]] static FoundFiles madeAhead(std::vector<FoundFile> files, std::int64_t threshold);
    // Takes in what madeAhead made, as the call with the files would.
    void adoptFilesAdjustingAncestors(const FoundFiles& found);
    // A scan's root (named by its whole path) as the entry name of the folder it lies in: a node
    // with its counters, findings, children and record of hard links; the scanned root is left
    // empty.
    [[nodiscard]] static Ptr asEntry(const Ptr& scanned, std::string name);
    // Of this node's size, the bytes that deleting its file or folder leaves on disk: blocks of
    // files that still have a name elsewhere, in the tree, outside it or in the Trash. For a move
    // to the Trash, the bytes that emptying the Trash afterwards still leaves (names already in the
    // Trash go with it). 0 outside a tree whose root holds hardLinks.
    [[nodiscard]] std::int64_t bytesKeptByOtherNames(Removal how = Removal::permanent) const;

    // The full paths of the other names in the tree of the file this file node shows, in the order
    // in which they would take its place: once it is detached, the first of them still in the
    // tree shows the file. Empty for a folder, a file with no other name here, or outside a tree
    // whose root holds hardLinks.
    [[nodiscard]] std::vector<std::string> otherNamesInTree() const;

    // Which item the scan found under this node's name: device, inode and folder or file.
    [[nodiscard]] ItemIdentity identity() const {
        return {{device, inode}, isDirectory ? ItemIdentity::Kind::folder : ItemIdentity::Kind::file};
    }
    // Records which file or folder the scan found under this node's name.
    void setIdentity(const FileIdentity& found) {
        device = static_cast<std::uint32_t>(found.device);
        inode = found.inode;
    }

    // Full path from the parent chain; a detached node has only its name (so callers that touch
    // the file must check that the result is absolute). The paths of the deepest nodes a thread
    // asked for last are remembered until a node anywhere is detached, reparented or released.
    [[nodiscard]] std::string path() const;
    // Tells path() that a node may have another path than before. Whatever sets a node's parent
    // other than append, insertInOrder and the removals calls it.
    static void noteReshaped();
    // Adds a child's name to its folder's path the way path() joins every level: below the disk
    // root "/" + name, below any other folder "/" and the name. Whatever builds the paths of a
    // tree's nodes itself goes through here, so that its paths equal path() byte for byte.
    static void appendChildName(std::string& folderPath, std::string_view name);
    // Whether this folder's own content could not be read (listed or entered).
    [[nodiscard]] bool contentUnread() const { return isUnreadable || isUnenterable; }
    // The size to show: formattedBytesShort, or "at least ..." where content below could not be read.
    [[nodiscard]] std::string sizeText() const;
    // One of this node's counts (its files, its folders) to show, grouped with ",", and "at least"
    // as sizeText says it.
    [[nodiscard]] std::string countText(std::int64_t count) const;
    // The size and the file count on one line, lower bounds in words ("3.0 MB · 12 files", "at
    // least 3.0 MB · at least 12 files"); for a folder whose own content could not be read, that in
    // place of a count that would read as empty.
    [[nodiscard]] std::string sizeAndCountText() const;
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
    // The walk of collectFiles, in its order, telling where each file lies: onFile gets every file
    // node with size >= minSize, the full path of its folder (valid during the call only) and the
    // number of that folder (0 for the folder the walk starts at, then one more for each folder it
    // enters). A file node walked alone lies in folder 0, the path of its parent (empty without
    // one). Only the path of the folder being walked is held, so a chain of folders of any depth
    // costs memory in proportion to its depth, not to the square of it.
    void walkFilesByFolder(std::int64_t minSize,
                           const std::function<void(const Ptr&, const std::string&, std::size_t)>& onFile) const;
    // The largest file node of the subtree (the first examined wins ties); null when there is none.
    [[nodiscard]] Ptr largestFile() const;
    [[nodiscard]] const void* id() const { return this; }

private:
    friend class FileNodeHardLinks;
    // The order of a folder's children: by size, then by name as the Finder lists them.
    static bool sortsBefore(const Ptr& a, const Ptr& b);
    // The same order, of a size and a name: files are sorted so before they are nodes.
    static bool ordersBefore(std::int64_t aSize, std::string_view aName, std::int64_t bSize, std::string_view bName);
    // Inserts a child after every child that sorts before or with it; no totals are touched.
    void insertInOrder(const Ptr& child);
    // Adds bytes to the size of this folder and of every ancestor, moving each forward among its
    // siblings as far as its new size takes it.
    void growWithAncestors(std::int64_t bytes);
    [[nodiscard]] const FileNode* top() const;
    [[nodiscard]] FileNode& topFolder();
    // Adds a file count, a folder count and the bytes to this folder and every ancestor (the bytes
    // as growWithAncestors does), and whether content could not be read.
    void addToAncestors(std::int64_t bytes, std::int64_t files, std::int64_t dirs, bool unread);
};

} // namespace qnt
