#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "model/FileNodeHardLinks.h"
#include "platform/PathUtils.h"

#include <algorithm>
#include <cstdint>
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
        }
    }
    return folders;
}

void AppState::remeasureTrashFolders(const std::set<std::string>& trashFolders) {
    if (!m_rootNode || trashFolders.empty()) {
        return;
    }
    const std::string rootPath = m_rootNode->path();
    std::vector<FileNode::Ptr> measured;
    for (std::string at : trashFolders) {
        if (!PathUtils::isSameOrBelow(at, rootPath)) {
            continue;
        }
        // A Trash folder made by this move, which the scan did not meet, counts in the folder
        // above it that the tree shows.
        FileNode::Ptr node = findNode(at);
        while ((!node || !node->isDirectory) && at != rootPath) {
            at = PathUtils::deletingLastComponent(at);
            node = findNode(at);
        }
        if (node && node->isDirectory && std::find(measured.begin(), measured.end(), node) == measured.end()) {
            measured.push_back(node);
            remeasureNode(node);
        }
    }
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
