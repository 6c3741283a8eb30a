#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "engine/DiskScanner.h"
#include "model/FileNodeHardLinks.h"
#include "platform/Collation.h"
#include "platform/MountTable.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// What a deletion left on the disk inside the tree (the Trash folders its moves filled, the rest of
// a folder removed in part) measured again and put in place of what the tree showed.

namespace qnt {

std::set<std::string> AppState::trashFoldersOf(const std::vector<DeletionOutcome>& outcomes) {
    std::set<std::string> folders;
    for (const auto& outcome : outcomes) {
        if (outcome.success && outcome.trashedURL) {
            folders.insert(PathUtils::deletingLastComponent(PathUtils::deletingLastComponent(*outcome.trashedURL)));
        } else if (!outcome.madeTrashFolders.empty()) {
            // A move that failed after making the Trash's folders leaves them on the disk.
            folders.insert(outcome.madeTrashFolders.front());
        }
    }
    return folders;
}

namespace {

// The names under which a tree rooted at rootPath reaches the Trash folders: each folder's own
// path and every place a mount shows it at (a bind of the home's data folder inside the scanned
// folder shows the home trash a second time).
std::vector<std::string> namesInTree(const std::set<std::string>& folders, const std::string& rootPath) {
    const auto mounts = MountTable::current();
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        if (PathUtils::isSameOrBelow(name, rootPath) && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    };
    for (const std::string& folder : folders) {
        add(folder);
        if (const Mount* mount = mounts ? MountTable::holding(*mounts, folder) : nullptr) {
            for (const std::string& elsewhere : MountTable::samePlaceElsewhere(*mounts, *mount, folder)) {
                add(elsewhere);
            }
        }
    }
    return names;
}

// A folder of the tree to look into for what it lacks: every entry it does not show, or only the
// one named (a Trash folder, or a folder above one, that the move made).
struct Look {
    FileNode::Ptr folder;
    std::string path;
    std::unordered_set<std::string> shown;
    std::optional<std::string> only;
};

// Something a look found, made as the scan would make it, to be taken into the tree.
struct Found {
    std::size_t look = 0;
    FileNode::Ptr node;
};

// A scan's root carries its whole path as its name: the same folder as a node named name, with
// its counters, findings and subtree. The scan's record of hard links stays behind: its names are
// the subtree's alone, already counted once within it.
FileNode::Ptr namedAs(const FileNode& scanned, std::string name) {
    auto node = FileNode::makeDirectory(std::move(name));
    node->isUnreadable = scanned.isUnreadable;
    node->isUnenterable = scanned.isUnenterable;
    node->isPackage = scanned.isPackage;
    node->device = scanned.device;
    node->inode = scanned.inode;
    node->ownSize = scanned.ownSize;
    node->ownFileCount = scanned.ownFileCount;
    node->smallFileBytes = scanned.smallFileBytes;
    node->smallFileCount = scanned.smallFileCount;
    node->logicalSize = scanned.logicalSize;
    node->modifiedAt = scanned.modifiedAt;
    for (const auto& child : scanned.children) {
        node->append(child);
    }
    node->finalizeTree();
    return node;
}

using ScanTree = std::function<FileNode::Ptr(const std::string&, std::int64_t, const ScanCancellation&,
                                             const DiskScanner::ProgressCallback&)>;

// What the looks find on the disk: each folder they lack, scanned whole, and each file large
// enough to be shown on its own (smaller ones are counted in their folder by the measure after).
std::vector<Found> lookFor(const std::vector<Look>& looks, std::int64_t threshold, const ScanTree& scan) {
    std::vector<Found> found;
    const ScanCancellation never;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const Look& look = looks[i];
        std::vector<std::string> names;
        if (look.only) {
            names.push_back(*look.only);
        } else if (DIR* listing = ::opendir(look.path.c_str())) {
            while (const dirent* entry = ::readdir(listing)) {
                const std::string_view name = entry->d_name;
                if (name != "." && name != ".." && !look.shown.contains(std::string(name))) {
                    names.emplace_back(name);
                }
            }
            ::closedir(listing);
        }
        for (std::string& name : names) {
            const std::string path = PathUtils::appending(look.path, name);
            struct stat status {};
            if (::lstat(path.c_str(), &status) != 0) {
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                if (const FileNode::Ptr scanned = scan(path, threshold, never, {})) {
                    found.push_back({i, namedAs(*scanned, std::move(name))});
                }
                continue;
            }
            const std::int64_t allocated = static_cast<std::int64_t>(status.st_blocks) * 512;
            if (!look.only && S_ISREG(status.st_mode) && status.st_nlink <= 1 &&
                (allocated >= threshold || status.st_size >= threshold)) {
                auto node = FileNode::makeFile(std::move(name), allocated, status.st_size,
                                               FileTime(status.st_mtim.tv_sec, status.st_mtim.tv_nsec));
                node->setIdentity(FileIdentity::of(status));
                found.push_back({i, std::move(node)});
            }
        }
    }
    return found;
}

// The order of a folder's children: by size, then by name as the Finder lists them.
bool listedBefore(const FileNode::Ptr& a, const FileNode::Ptr& b) {
    if (a->size != b->size) {
        return a->size > b->size;
    }
    return Collation::localizedStandardCompare(a->name, b->name) < 0;
}

// Takes node, a finalised subtree that lies in folder on disk, into the tree: its totals, and
// whether it holds content that could not be read, are added to folder and every ancestor, each
// moving forward among its siblings as far as its new size takes it.
void adopt(const FileNode::Ptr& folder, const FileNode::Ptr& node) {
    auto& children = folder->children;
    FileNode::noteReshaped();
    node->parent = folder;
    children.insert(std::find_if(children.begin(), children.end(),
                                 [&](const FileNode::Ptr& child) { return listedBefore(node, child); }),
                    node);
    const std::int64_t dirs = node->isDirectory ? node->dirCount + 1 : 0;
    const bool unread = node->isDirectory && node->holdsUnreadContent;
    for (FileNode::Ptr at = folder; at; at = at->parent.lock()) {
        at->size += node->size;
        at->fileCount += node->fileCount;
        at->dirCount += dirs;
        at->holdsUnreadContent = at->holdsUnreadContent || unread;
        if (const FileNode::Ptr up = at->parent.lock()) {
            auto& siblings = up->children;
            auto it = std::find(siblings.begin(), siblings.end(), at);
            for (; it != siblings.end() && it != siblings.begin() && listedBefore(*it, *(it - 1)); --it) {
                std::iter_swap(it, it - 1);
            }
        }
    }
}

std::unordered_set<std::string> namesShownIn(const FileNode& folder) {
    std::unordered_set<std::string> names;
    for (const auto& child : folder.children) {
        names.insert(child->name);
    }
    return names;
}

} // namespace

void AppState::remeasureTrashFolders(const std::set<std::string>& trashFolders) {
    if (!m_rootNode || trashFolders.empty()) {
        return;
    }
    runInBackground([trashFolders, rootPath = m_rootNode->path()] { return namesInTree(trashFolders, rootPath); },
                    [](AppState& state, std::optional<std::vector<std::string>> names) {
                        if (names) {
                            state.takeInTrashFolders(*names);
                        }
                    });
}

void AppState::followPathDeletionsInTree(const std::vector<DeletionOutcome>& outcomes, bool permanent) {
    if (!m_rootNode) {
        return;
    }
    const auto how = permanent ? FileNode::Removal::permanent : FileNode::Removal::toTrash;
    const std::string rootPath = m_rootNode->path();
    // Whether node is top or lies below it.
    const auto within = [](FileNode::Ptr node, const FileNode::Ptr& top) {
        for (; node; node = node->parent.lock()) {
            if (node == top) {
                return true;
            }
        }
        return false;
    };
    bool detached = false;
    for (const DeletionOutcome& outcome : outcomes) {
        if (outcome.url == rootPath || !PathUtils::isSameOrBelow(outcome.url, rootPath)) {
            continue;
        }
        const FileNode::Ptr node = findNode(outcome.url);
        if (!node) {
            continue;
        }
        if (outcome.success) {
            // The view does not stay on a folder that went.
            const FileNode::Ptr parent = node->parent.lock();
            if (within(m_currentNode, node)) {
                setCurrentNode(parent);
            }
            if (within(m_selectedNode, node)) {
                setSelectedNode(parent);
            }
            detachNode(node, how);
            detached = true;
        } else if (outcome.removedInPart) {
            remeasureNode(node);
        }
    }
    if (detached) {
        publish(m_currentNode, m_currentNode, &AppState::currentNodeChanged);
        emit treeChanged();
    }
    remeasureTrashFolders(trashFoldersOf(outcomes));
}

void AppState::takeInTrashFolders(const std::vector<std::string>& names) {
    if (!m_rootNode) {
        return;
    }
    const std::string rootPath = m_rootNode->path();
    std::set<std::pair<const FileNode*, std::string>> taken;
    for (const std::string& name : names) {
        if (!PathUtils::isSameOrBelow(name, rootPath)) {
            continue;
        }
        // The nearest folder the tree shows at or above the Trash folder, and the folder below it
        // on the way there that the move made.
        std::string at = name;
        std::string made;
        FileNode::Ptr node = findNode(at);
        while ((!node || !node->isDirectory) && at != rootPath) {
            made = PathUtils::lastComponent(at);
            at = PathUtils::deletingLastComponent(at);
            node = findNode(at);
        }
        if (!node || !node->isDirectory) {
            continue;
        }
        std::vector<Look> looks;
        if (!made.empty()) {
            looks.push_back({node, at, {}, made});
        } else {
            // The moves put their items in "files" and their records in "info", and made either
            // where it was missing.
            looks.push_back({node, at, namesShownIn(*node), std::nullopt});
            for (const auto& child : node->children) {
                if (child->isDirectory && (child->name == "files" || child->name == "info")) {
                    looks.push_back({child, PathUtils::appending(at, child->name), namesShownIn(*child), std::nullopt});
                }
            }
        }
        if (!taken.emplace(node.get(), made).second) {
            continue;
        }
        const bool whole = !made.empty();
        auto shared = std::make_shared<const std::vector<Look>>(std::move(looks));
        runInBackground([shared,
                         threshold = minFileSizeThreshold(UserDefaults::standard().doubleValue("minFileSizeMB")),
                         scan = m_services.scanTree] { return lookFor(*shared, threshold, scan); },
                        [shared, node, whole](AppState& state, std::optional<std::vector<Found>> found) {
                            std::vector<std::pair<FileNode::Ptr, FileNode::Ptr>> into;
                            for (Found& item : found.value_or(std::vector<Found>{})) {
                                into.emplace_back((*shared)[item.look].folder, std::move(item.node));
                            }
                            const bool added = state.adoptIntoTree(into);
                            // A folder scanned whole is in the tree as the disk holds it; elsewhere the measure
                            // puts the records and small files the moves left in their folders' counts.
                            if (!whole || !added) {
                                state.remeasureNode(node);
                            }
                        });
    }
}

bool AppState::adoptIntoTree(const std::vector<std::pair<FileNode::Ptr, FileNode::Ptr>>& found) {
    std::int64_t unreadable = 0;
    bool added = false;
    {
        std::unique_lock lock(*m_treeGuard);
        for (const auto& [folder, node] : found) {
            // A rescan may have replaced the tree meanwhile, or another look took the item in.
            if (!belongsToCurrentTree(folder) ||
                std::any_of(folder->children.begin(), folder->children.end(),
                            [&](const FileNode::Ptr& child) { return child->name == node->name; })) {
                continue;
            }
            adopt(folder, node);
            unreadable += unreadableFoldersIn(*node);
            added = true;
        }
        if (added) {
            ++m_treeEdits;
        }
    }
    if (added) {
        // The banner counts the folders the tree holds that could not be read, those moved into
        // the Trash included.
        if (unreadable > 0) {
            setLastScanErrors(m_lastScanErrors + unreadable);
        }
        publish(m_currentNode, m_currentNode, &AppState::currentNodeChanged);
        emit treeChanged();
    }
    return added;
}

void AppState::remeasureNode(const FileNode::Ptr& folder) {
    if (!folder || !folder->isDirectory || !belongsToCurrentTree(folder)) {
        return;
    }
    // The tree's shape below the folder, in pre-order: a folder comes before what it holds. Each
    // item is named within its folder, never by a path, whatever the depth.
    std::vector<FileNode::Ptr> folders;
    std::vector<FileNode::Ptr> files;
    ShownShape shape;
    std::vector<std::pair<FileNode::Ptr, std::size_t>> stack{{folder, 0}};
    while (!stack.empty()) {
        auto [node, within] = std::move(stack.back());
        stack.pop_back();
        if (!node->isDirectory) {
            files.push_back(node);
            shape.files.push_back({within, node->name});
            continue;
        }
        const std::size_t index = folders.size();
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            stack.emplace_back(*it, index);
        }
        folders.push_back(node);
        shape.folders.push_back({within, index == 0 ? std::string() : node->name});
    }
    // Blocks the tree counts at a name outside the folder are not counted in it again.
    std::vector<FileIdentity> elsewhere;
    if (m_rootNode->hardLinks) {
        elsewhere = m_rootNode->hardLinks->chargedOutside(*folder);
    }
    auto measure = m_services.measureShown;
    runInBackground([measure, path = folder->path(), shape = std::move(shape),
                     elsewhere] { return measure(path, shape, elsewhere); },
                    [folder, folders, files](AppState& state, std::optional<ShownSizes> sizes) {
                        // A rescan may have replaced the tree meanwhile; it shows the disk already.
                        if (!sizes || sizes->folders.size() != folders.size() || sizes->files.size() != files.size() ||
                            !state.belongsToCurrentTree(folder)) {
                            return;
                        }
                        state.applyShownSizes(folders, files, *sizes);
                        // What the pages listed from the folder is taken again, as after the deletion itself.
                        emit state.treeChanged();
                    });
}

void AppState::applyShownSizes(const std::vector<FileNode::Ptr>& folders, const std::vector<FileNode::Ptr>& files,
                               const ShownSizes& sizes) {
    std::unique_lock lock(*m_treeGuard);
    const FileNode::Ptr& folder = folders.front();
    if (!sizes.folders.front().found) {
        lock.unlock();
        detachNode(folder, FileNode::Removal::permanent);
        return;
    }
    // What is gone leaves the tree; what lies inside a folder that went goes with it.
    std::unordered_set<const FileNode*> gone;
    std::vector<FileNode::Ptr> leaving;
    const auto mark = [&](const FileNode::Ptr& node, bool found) {
        const FileNode::Ptr above = node->parent.lock();
        if (above && gone.contains(above.get())) {
            gone.insert(node.get());
        } else if (!found) {
            gone.insert(node.get());
            leaving.push_back(node);
        }
    };
    for (std::size_t i = 1; i < folders.size(); ++i) {
        mark(folders[i], sizes.folders[i].found);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        mark(files[i], sizes.files[i].found);
    }
    // The record of names shared with files elsewhere learns what the measure found first, so that
    // a file it counted inside the folder is not handed to a name outside as the gone nodes leave.
    if (FileNodeHardLinks* links = m_rootNode->hardLinks.get()) {
        links->remeasured(*folder, FileNodeHardLinks::IdentitySet(sizes.linked.begin(), sizes.linked.end()), gone);
    }
    std::int64_t unreadable = 0;
    for (const FileNode::Ptr& node : leaving) {
        unreadable += unreadableFoldersIn(*node);
        node->removeFromParentAdjustingAncestors();
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (gone.contains(folders[i].get())) {
            continue;
        }
        FileNode& node = *folders[i];
        const ShownSizes::Folder& measured = sizes.folders[i];
        node.ownSize = measured.ownBytes;
        node.ownFileCount = measured.ownFiles;
        node.smallFileCount = measured.ownFiles;
        node.smallFileBytes = measured.smallFileBytes;
        node.logicalSize = measured.logicalBytes;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!gone.contains(files[i].get())) {
            files[i]->size = sizes.files[i].bytes;
            files[i]->logicalSize = sizes.files[i].logicalBytes;
        }
    }
    folder->refinalizeAdjustingAncestors();
    lock.unlock();
    forgetUnreadableFolders(unreadable);
    // The pages read the tree again.
    publish(m_currentNode, m_currentNode, &AppState::currentNodeChanged);
}

} // namespace qnt
