#include "model/FileNode.h"

#include "model/FileNodeHardLinks.h"

#include <algorithm>
#include <memory>
#include <memory_resource>
#include <string_view>
#include <unordered_set>
#include <utility>

// How a tree changes after its scan: what went leaves it, what a folder holds is measured again,
// and what appeared on the disk since is taken in; the totals of every folder above follow.

namespace qnt {

void FileNode::removeFromParentAdjustingAncestors(Removal how) {
    Ptr owner = parent.lock();
    if (!owner) {
        return;
    }
    auto& siblings = owner->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const Ptr& c) { return c.get() == this; });
    if (it == siblings.end()) {
        return;
    }
    // Keep this node alive while it is taken out of the list, whoever else holds it.
    Ptr self = *it;
    siblings.erase(it);
    const std::int64_t bytes = size;
    const std::int64_t files = fileCount;
    const std::int64_t dirs = isDirectory ? dirCount + 1 : 0;
    FileNode* root = owner.get();
    // What could not be read goes with this node: a folder above it holds such content only if
    // it still does elsewhere.
    bool settled = !holdsUnreadContent;
    for (Ptr ancestor = owner; ancestor; ancestor = ancestor->parent.lock()) {
        ancestor->size = std::max<std::int64_t>(ancestor->size - bytes, 0);
        ancestor->fileCount = std::max<std::int64_t>(ancestor->fileCount - files, 0);
        ancestor->dirCount = std::max<std::int64_t>(ancestor->dirCount - dirs, 0);
        if (!settled) {
            ancestor->holdsUnreadContent =
                ancestor->contentUnread() || std::any_of(ancestor->children.begin(), ancestor->children.end(),
                                                         [](const Ptr& child) { return child->holdsUnreadContent; });
            settled = ancestor->holdsUnreadContent;
        }
        root = ancestor.get();
    }
    parent.reset();
    noteReshaped();
    if (root->hardLinks) {
        root->hardLinks->detached(*this, *owner, how == Removal::toTrash);
    }
}

void FileNode::refinalizeAdjustingAncestors() {
    const std::int64_t bytes = size;
    const std::int64_t files = fileCount;
    const std::int64_t dirs = dirCount;
    finalizeTree();
    for (Ptr up = parent.lock(); up; up = up->parent.lock()) {
        up->size = std::max<std::int64_t>(up->size + size - bytes, 0);
        up->fileCount = std::max<std::int64_t>(up->fileCount + fileCount - files, 0);
        up->dirCount = std::max<std::int64_t>(up->dirCount + dirCount - dirs, 0);
    }
}

std::int64_t FileNode::bytesKeptByOtherNames(Removal how) const {
    const Ptr owner = parent.lock();
    if (!owner) {
        return 0;
    }
    const FileNode* root = owner->top();
    return root->hardLinks ? root->hardLinks->keptBytes(*this, *owner, how == Removal::toTrash) : 0;
}

std::vector<std::string> FileNode::otherNamesInTree() const {
    const Ptr owner = parent.lock();
    if (!owner) {
        return {};
    }
    const FileNode* root = owner->top();
    return root->hardLinks ? root->hardLinks->otherNames(*this, *owner) : std::vector<std::string>{};
}

const FileNode* FileNode::top() const {
    const FileNode* node = this;
    for (Ptr up = node->parent.lock(); up; up = up->parent.lock()) {
        node = up.get();
    }
    return node;
}

void FileNode::insertInOrder(const Ptr& child) {
    if (!child->children.empty()) {
        noteReshaped();
    }
    child->parent = weak_from_this();
    auto at = std::find_if(children.begin(), children.end(), [&](const Ptr& c) { return sortsBefore(child, c); });
    children.insert(at, child);
}

void FileNode::growWithAncestors(std::int64_t bytes) {
    FileNode* node = this;
    node->size += bytes;
    for (Ptr up = node->parent.lock(); up; up = up->parent.lock()) {
        auto& siblings = up->children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [node](const Ptr& c) { return c.get() == node; });
        for (; it != siblings.end() && it != siblings.begin() && sortsBefore(*it, *(it - 1)); --it) {
            std::iter_swap(it, it - 1);
        }
        node = up.get();
        node->size += bytes;
    }
}

FileNode& FileNode::topFolder() {
    FileNode* node = this;
    for (Ptr up = node->parent.lock(); up; up = up->parent.lock()) {
        node = up.get();
    }
    return *node;
}

void FileNode::addToAncestors(std::int64_t bytes, std::int64_t files, std::int64_t dirs, bool unread) {
    for (Ptr at = shared_from_this(); at; at = at->parent.lock()) {
        at->fileCount += files;
        at->dirCount += dirs;
        at->holdsUnreadContent = at->holdsUnreadContent || unread;
    }
    growWithAncestors(bytes);
}

void FileNode::adoptAdjustingAncestors(const Ptr& child) {
    if (!isDirectory || !child || child.get() == this ||
        std::any_of(children.begin(), children.end(), [&](const Ptr& shown) { return shown->name == child->name; })) {
        return;
    }
    if (std::unique_ptr<FileNodeHardLinks> theirs = std::move(child->hardLinks); theirs && !theirs->empty()) {
        FileNode& root = topFolder();
        if (!root.hardLinks) {
            root.hardLinks = std::make_unique<FileNodeHardLinks>();
        }
        if (root.hardLinks->adopted(std::move(*theirs))) {
            child->finalizeTree();
        }
    }
    insertInOrder(child);
    addToAncestors(child->size, child->fileCount, child->isDirectory ? child->dirCount + 1 : 0,
                   child->isDirectory && child->holdsUnreadContent);
}

void FileNode::adoptFilesAdjustingAncestors(const std::vector<FoundFile>& files, std::int64_t threshold) {
    if (!isDirectory || files.empty()) {
        return;
    }
    adoptFilesAdjustingAncestors(madeAhead(files, threshold));
}

FileNode::FoundFiles FileNode::madeAhead(std::vector<FoundFile> files, std::int64_t threshold) {
    FoundFiles found;
    {
        // Which to keep is settled before any name moves: the set looks at the names in place.
        std::pmr::monotonic_buffer_resource arena;
        std::pmr::unordered_set<std::string_view> names(&arena);
        names.reserve(files.size());
        std::vector<bool> first(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            first[i] = names.insert(files[i].name).second;
        }
        found.files.reserve(names.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (first[i]) {
                found.files.push_back(std::move(files[i]));
            }
        }
    }
    // In the order the nodes take among a folder's children: then they come out of the files in
    // it, whichever of them the tree takes in.
    std::stable_sort(found.files.begin(), found.files.end(), [](const FoundFile& a, const FoundFile& b) {
        return ordersBefore(a.size, a.name, b.size, b.name);
    });
    found.nodes.reserve(found.files.size());
    for (const FoundFile& file : found.files) {
        // A node of its own when it reaches threshold; a link never.
        const bool reaches =
            file.size >= threshold || (file.kind == FoundFile::Kind::regular && file.logicalSize >= threshold);
        Ptr node;
        if (file.kind != FoundFile::Kind::link && reaches) {
            node = makeFile(file.name, file.size, file.logicalSize, file.modifiedAt);
            node->setIdentity(file.identity);
        }
        found.nodes.push_back(std::move(node));
    }
    return found;
}

void FileNode::adoptFilesAdjustingAncestors(const FoundFiles& found) {
    const std::vector<FoundFile>& files = found.files;
    if (!isDirectory || files.empty()) {
        return;
    }
    FileNode& root = topFolder();
    // One piece of memory for the whole set, let go of at once: a move of 100,000 files into a
    // Trash the tree shows would otherwise cost as much in allocating its entries as in the rest.
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::unordered_set<std::string_view> names(&arena);
    names.reserve(children.size());
    for (const auto& child : children) {
        names.insert(child->name);
    }
    std::vector<Ptr> nodes;
    nodes.reserve(files.size());
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    bool linkedArrived = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FoundFile& file = files[i];
        if (names.contains(file.name)) {
            continue;
        }
        const bool linked = file.links > 1 && file.size > 0;
        // Another name of it in the tree counts its blocks: this one is a file without bytes, as
        // the scan counts every name after the first.
        const bool countedElsewhere = linked && root.hardLinks && root.hardLinks->counted(file.identity);
        Ptr node;
        if (!countedElsewhere && found.nodes[i]) {
            node = found.nodes[i];
            node->parent = weak_from_this();
            nodes.push_back(node);
        }
        if (linked) {
            if (!root.hardLinks) {
                root.hardLinks = std::make_unique<FileNodeHardLinks>();
            }
            root.hardLinks->nameArrived(*this, file.name, node.get(), file.size, file.logicalSize, file.links,
                                        file.identity);
            linkedArrived = true;
        }
        ++count;
        if (node) {
            bytes += node->size;
            continue;
        }
        const std::int64_t folded = countedElsewhere ? 0 : file.size;
        ++ownFileCount;
        ++smallFileCount;
        ownSize += folded;
        smallFileBytes += folded;
        logicalSize += countedElsewhere ? 0 : file.logicalSize;
        bytes += folded;
    }
    if (linkedArrived) {
        root.hardLinks->seal();
    }
    // The new nodes come in their order (the files were sorted so): merged among the children,
    // who are in theirs.
    if (!nodes.empty()) {
        noteReshaped();
    }
    const auto shown = static_cast<std::ptrdiff_t>(children.size());
    children.insert(children.end(), nodes.begin(), nodes.end());
    std::inplace_merge(children.begin(), children.begin() + shown, children.end(), sortsBefore);
    addToAncestors(bytes, count, 0, false);
}

FileNode::Ptr FileNode::asEntry(const Ptr& scanned, std::string name) {
    auto node = makeDirectory(std::move(name));
    node->isUnreadable = scanned->isUnreadable;
    node->isUnenterable = scanned->isUnenterable;
    node->isPackage = scanned->isPackage;
    node->holdsUnreadContent = scanned->holdsUnreadContent;
    node->device = scanned->device;
    node->inode = scanned->inode;
    node->size = scanned->size;
    node->logicalSize = scanned->logicalSize;
    node->fileCount = scanned->fileCount;
    node->dirCount = scanned->dirCount;
    node->ownSize = scanned->ownSize;
    node->ownFileCount = scanned->ownFileCount;
    node->smallFileBytes = scanned->smallFileBytes;
    node->smallFileCount = scanned->smallFileCount;
    node->modifiedAt = scanned->modifiedAt;
    node->children = std::move(scanned->children);
    scanned->children.clear();
    for (const auto& child : node->children) {
        child->parent = node;
    }
    noteReshaped();
    node->hardLinks = std::move(scanned->hardLinks);
    if (node->hardLinks) {
        node->hardLinks->folderReplaced(scanned.get(), node.get());
    }
    return node;
}

} // namespace qnt
