#include "engine/DiskScanner.h"

#include "engine/FolderWalk.h"
#include "model/FileNodeHardLinks.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"
#include "platform/WorkerThreads.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The walk is our own rather than glibc's fts (see FolderWalk): each folder is opened relative to
// an open one and its entries are examined relative to its descriptor, by several threads at once.
// The tree comes out the same whatever the number of threads: each folder is listed whole by one
// thread, which appends its children in the order the file system lists them, and a file met
// under several hard links is counted under the name an fts walk (pre-order, entries in listing
// order) meets first, decided once the walk is over.

namespace qnt::DiskScanner {

namespace {

using FolderWalk::Entry;
using FolderWalk::Kind;

constexpr auto kReportInterval = std::chrono::milliseconds(180);

FileNode::TimePoint modificationTime(const Entry& e) {
    return {e.mtimeSec, e.mtimeNsec};
}

bool isPackageName(const std::string& name) {
    std::string ext = PathUtils::extension(name);
    return !ext.empty() && FileNode::packageExtensions().contains(PathUtils::toLower(ext));
}

// One name of a file with several hard links (a regular file or a symbolic link), counted as if
// it were the first; settled after the walk.
struct LinkName {
    FileNode* folder = nullptr;
    // How many children the folder had before this name: where it falls among the subfolders.
    std::size_t slot = 0;
    FileIdentity identity;
    FileNode* node = nullptr; // the file node made for it, if it became one
    std::int64_t allocated = 0;
    std::int64_t logical = 0;
    std::uint64_t links = 0;
};

// Adds to a counter that only one thread writes and another may read.
void bump(std::atomic<std::int64_t>& counter, std::int64_t delta) {
    counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

class TreeBuilder {
public:
    using Context = FileNode*;
    struct Worker {
        std::atomic<std::int64_t> files{0};
        std::atomic<std::int64_t> dirs{0};
        std::atomic<std::int64_t> bytes{0};
        std::atomic<std::int64_t> errors{0};
        std::atomic<std::int64_t> unreadableDirs{0};
        std::vector<LinkName> links;
    };

    TreeBuilder(std::int64_t minFileSize, const std::set<std::string>& skipped)
        : m_minFileSize(minFileSize), m_skipped(skipped) {
        for (const auto& path : skipped) {
            m_skippedNames.insert(PathUtils::lastComponent(path));
        }
    }

    [[nodiscard]] bool isSkipped(const std::string& path) const { return m_skipped.contains(path); }

    std::optional<Context> enter(const Context& parent, const Entry& entry, std::string_view name, Worker& worker) {
        if (m_skippedNames.contains(name)) {
            std::string path = parent->path();
            FileNode::appendChildName(path, name);
            if (isSkipped(path)) {
                return std::nullopt;
            }
        }
        auto node = FileNode::makeDirectory(std::string(name));
        node->setIdentity(entry.identity);
        node->isPackage = isPackageName(node->name);
        node->ownSize += FolderWalk::allocatedSize(entry);
        node->logicalSize += FolderWalk::logicalSize(entry);
        parent->append(node);
        bump(worker.dirs, 1);
        return node.get();
    }

    void entry(const Context& parent, const Entry& entry, std::string_view name, Worker& worker) {
        switch (entry.kind) {
        case Kind::file: {
            const std::size_t slot = parent->children.size();
            FileNode* node = addFile(parent, entry, name, worker);
            if (entry.nlink > 1) {
                worker.links.push_back({parent, slot, entry.identity, node, FolderWalk::allocatedSize(entry),
                                        FolderWalk::logicalSize(entry), entry.nlink});
            }
            break;
        }
        case Kind::other:
            addFile(parent, entry, name, worker);
            break;
        case Kind::symlink: {
            // Never followed and never a node, but the blocks the link itself takes are its
            // folder's, as du counts them.
            const std::int64_t allocated = FolderWalk::allocatedSize(entry);
            ++parent->smallFileCount;
            ++parent->ownFileCount;
            parent->smallFileBytes += allocated;
            parent->ownSize += allocated;
            bump(worker.files, 1);
            bump(worker.bytes, allocated);
            if (entry.nlink > 1) {
                worker.links.push_back(
                    {parent, parent->children.size(), entry.identity, nullptr, allocated, 0, entry.nlink});
            }
            break;
        }
        case Kind::unreadableStatus:
            bump(worker.errors, 1);
            // A folder that can be listed but not entered: what it holds is unknown, and it is
            // one folder skipped however many names it lists.
            if (entry.denied && !parent->isUnenterable) {
                parent->isUnenterable = true;
                bump(worker.unreadableDirs, 1);
            }
            break;
        case Kind::directory:
            break;
        }
    }

    void opened(const Context& folder, Worker&) { m_lastEntered.store(folder, std::memory_order_release); }

    void unreadable(const Context& folder, Worker& worker) {
        m_lastEntered.store(folder, std::memory_order_release);
        folder->isUnreadable = true;
        bump(worker.errors, 1);
        bump(worker.unreadableDirs, 1);
    }

    void brokenListing(const Context&, Worker& worker) { bump(worker.errors, 1); }

    void entered(FileNode* folder) { m_lastEntered.store(folder, std::memory_order_release); }
    [[nodiscard]] FileNode* lastEntered() const { return m_lastEntered.load(std::memory_order_acquire); }

private:
    std::int64_t m_minFileSize;
    const std::set<std::string>& m_skipped;
    std::set<std::string, std::less<>> m_skippedNames;
    std::atomic<FileNode*> m_lastEntered{nullptr};

    FileNode* addFile(FileNode* parent, const Entry& entry, std::string_view name, Worker& worker) {
        const std::int64_t allocated = FolderWalk::allocatedSize(entry);
        FileNode* made = nullptr;
        // A sparse file can hold far fewer blocks than its length: it is an item of its own when
        // either reaches the threshold, so that the duplicate finder, which compares lengths,
        // sees it beside its dense copies.
        if (allocated < m_minFileSize && (entry.kind != Kind::file || FolderWalk::logicalSize(entry) < m_minFileSize)) {
            parent->smallFileBytes += allocated;
            ++parent->smallFileCount;
            parent->ownSize += allocated;
            parent->logicalSize += FolderWalk::logicalSize(entry);
            ++parent->ownFileCount;
        } else {
            auto node = FileNode::makeFile(std::string(name), allocated, FolderWalk::logicalSize(entry),
                                           modificationTime(entry));
            node->setIdentity(entry.identity);
            made = node.get();
            parent->append(node);
        }
        bump(worker.files, 1);
        bump(worker.bytes, allocated);
        return made;
    }
};

// Keeps, of each multiply-linked file, the name an fts walk meets first: folders in pre-order,
// each folder's entries in listing order (children are still in that order before the tree is
// finalised). Every later name keeps its place in the counts as a file, without bytes or node.
// Returns where every name lies, for deletions to keep the totals right.
std::unique_ptr<FileNodeHardLinks> settleHardLinks(FileNode& root, std::vector<LinkName>& names) {
    if (names.empty()) {
        return nullptr;
    }
    // One thread lists a folder whole, so the names of one folder lie together, in listing order.
    std::unordered_map<const FileNode*, std::pair<std::size_t, std::size_t>> byFolder;
    for (std::size_t i = 0; i < names.size();) {
        std::size_t end = i + 1;
        while (end < names.size() && names[end].folder == names[i].folder) {
            ++end;
        }
        byFolder.emplace(names[i].folder, std::make_pair(i, end));
        i = end;
    }
    // Each name in walk order with the number of its file (files numbered as first met).
    std::unordered_map<FileIdentity, std::uint32_t, FileIdentityHash> fileOf;
    std::vector<std::pair<std::uint32_t, LinkName*>> inWalkOrder;
    inWalkOrder.reserve(names.size());
    struct Frame {
        FileNode* folder;
        std::size_t child;
        std::size_t next;
        std::size_t end;
    };
    std::vector<Frame> stack;
    const auto push = [&](FileNode* folder) {
        auto it = byFolder.find(folder);
        stack.push_back(
            {folder, 0, it == byFolder.end() ? 0 : it->second.first, it == byFolder.end() ? 0 : it->second.second});
    };
    push(&root);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        while (frame.next < frame.end && names[frame.next].slot <= frame.child) {
            LinkName& name = names[frame.next++];
            const auto file = fileOf.try_emplace(name.identity, static_cast<std::uint32_t>(fileOf.size())).first;
            inWalkOrder.emplace_back(file->second, &name);
        }
        if (frame.child >= frame.folder->children.size()) {
            stack.pop_back();
            continue;
        }
        FileNode* child = frame.folder->children[frame.child++].get();
        if (child->isDirectory) {
            push(child);
        }
    }
    // The names of each file together, still in walk order.
    std::stable_sort(inWalkOrder.begin(), inWalkOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    auto ledger = std::make_unique<FileNodeHardLinks>();
    std::unordered_set<const FileNode*> dropped;
    std::vector<FileNode*> thinned;
    std::vector<FileNodeHardLinks::Name> fileNames;
    for (std::size_t i = 0; i < inWalkOrder.size();) {
        const LinkName& counted = *inWalkOrder[i].second;
        fileNames.clear();
        fileNames.push_back({counted.folder, {}});
        std::size_t end = i + 1;
        for (; end < inWalkOrder.size() && inWalkOrder[end].first == inWalkOrder[i].first; ++end) {
            const LinkName& name = *inWalkOrder[end].second;
            FileNode* folder = name.folder;
            if (name.node != nullptr) {
                fileNames.push_back({folder, name.node->name});
                ++folder->smallFileCount;
                ++folder->ownFileCount;
                dropped.insert(name.node);
                thinned.push_back(folder);
            } else {
                fileNames.push_back({folder, {}});
                folder->smallFileBytes -= name.allocated;
                folder->ownSize -= name.allocated;
                folder->logicalSize -= name.logical;
            }
        }
        // Also a file with one name here: its names elsewhere keep its blocks when that one goes.
        ledger->addFile(counted.allocated, counted.logical, counted.links, counted.node, std::move(fileNames),
                        counted.identity);
        fileNames = {};
        i = end;
    }
    for (FileNode* folder : thinned) {
        std::erase_if(folder->children, [&](const FileNode::Ptr& child) { return dropped.contains(child.get()); });
    }
    ledger->seal();
    if (ledger->empty()) {
        return nullptr;
    }
    return ledger;
}

} // namespace

const std::set<std::string>& skippedPaths() {
    static const std::set<std::string> paths{"/System/Volumes",
                                             "/Volumes",
                                             "/dev",
                                             "/private/var/vm",
                                             "/.Spotlight-V100",
                                             "/.fseventsd",
                                             "/.Trashes",
                                             "/Library/Developer/CoreSimulator/Volumes",
                                             "/proc",
                                             "/sys"};
    return paths;
}

FileNode::Ptr scan(const std::string& root, std::int64_t minFileSize, const ScanCancellation& cancellation,
                   const ProgressCallback& progress) {
    static const Clock steady = [] { return std::chrono::steady_clock::now(); };
    return detail::scan(root, minFileSize, cancellation, progress, skippedPaths(), steady, availableCores());
}

namespace detail {

FileNode::Ptr scan(const std::string& root, std::int64_t minFileSize, const ScanCancellation& cancellation,
                   const ProgressCallback& progress, const std::set<std::string>& skipped, const Clock& clock,
                   unsigned threads) {
    const std::string rootPath = PathUtils::standardize(root);
    // A link at the root is reported, not followed: there is no root directory then.
    Entry rootEntry;
    if (rootPath.empty() || !FolderWalk::examine(AT_FDCWD, rootPath.c_str(), rootEntry) ||
        rootEntry.kind != Kind::directory) {
        return nullptr;
    }
    TreeBuilder builder(minFileSize, skipped);
    if (builder.isSkipped(rootPath)) {
        return nullptr;
    }
    auto rootNode = FileNode::makeDirectory(rootPath);
    rootNode->setIdentity(rootEntry.identity);
    rootNode->isPackage = isPackageName(rootNode->name);
    rootNode->ownSize += FolderWalk::allocatedSize(rootEntry);
    rootNode->logicalSize += FolderWalk::logicalSize(rootEntry);
    builder.entered(rootNode.get());

    FolderWalk::Walk<TreeBuilder> walk(builder, threads);
    ScanProgress record;
    record.startedAt = std::chrono::system_clock::now();
    const auto counted = [&] {
        ScanProgress current = record;
        current.dirs = 1; // the root
        walk.forEachWorker([&](TreeBuilder::Worker& worker) {
            current.files += worker.files.load(std::memory_order_relaxed);
            current.dirs += worker.dirs.load(std::memory_order_relaxed);
            current.bytes += worker.bytes.load(std::memory_order_relaxed);
            current.errors += worker.errors.load(std::memory_order_relaxed);
            current.unreadableDirs += worker.unreadableDirs.load(std::memory_order_relaxed);
        });
        return current;
    };
    auto lastReport = clock();
    const FolderWalk::Walk<TreeBuilder>::Checkpoint checkpoint = [&] {
        if (cancellation.isCancelled()) {
            return false;
        }
        const auto now = clock();
        if (now - lastReport >= kReportInterval) {
            lastReport = now;
            ScanProgress report = counted();
            report.currentPath = builder.lastEntered()->path();
            if (progress) {
                progress(report);
            }
            // A cancel made while the report was read stops the walk here, before anything more.
            return !cancellation.isCancelled();
        }
        return true;
    };
    if (!walk.run(rootPath, rootEntry, rootNode.get(), checkpoint)) {
        return nullptr; // cancelled: the partial tree is dropped, nothing more is reported
    }
    ScanProgress report = counted();
    report.finishedAt = std::chrono::system_clock::now();

    std::vector<LinkName> links;
    walk.forEachWorker([&](TreeBuilder::Worker& worker) {
        links.insert(links.end(), worker.links.begin(), worker.links.end());
        worker.links = {};
    });
    rootNode->hardLinks = settleHardLinks(*rootNode, links);
    rootNode->finalizeTree();
    report.bytes = rootNode->size;
    report.files = rootNode->fileCount;
    report.currentPath = rootPath;
    if (progress) {
        progress(report);
    }
    return rootNode;
}

} // namespace detail
} // namespace qnt::DiskScanner
