#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "model/FileNodeHardLinks.h"
#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// After a deletion, the tree follows the disk: under every name it holds of a place that changed,
// what went leaves it, what is left of a folder is measured again, and what the deletion brought
// into a Trash folder it reaches is taken in. Every page's deletion goes through here.

namespace qnt {

namespace {

// Whether node is top or lies below it.
bool within(FileNode::Ptr node, const FileNode::Ptr& top) {
    for (; node; node = node->parent.lock()) {
        if (node == top) {
            return true;
        }
    }
    return false;
}

// Of the files, each looked for in a folder that holds a name of it, those with a single link.
std::vector<FileIdentity> singleLinkedIn(const std::vector<std::pair<FileIdentity, std::string>>& looks) {
    std::vector<FileIdentity> single;
    for (const auto& [identity, folder] : looks) {
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) {
            continue;
        }
        while (const dirent* entry = ::readdir(listing)) {
            struct stat status {};
            if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                FileIdentity::of(status) == identity) {
                if (status.st_nlink == 1) {
                    single.push_back(identity);
                }
                break;
            }
        }
        ::closedir(listing);
    }
    return single;
}

// The folders of shape (by index) at or below a place inside path where another mount is
// attached: a measure of path does not enter them.
std::vector<bool> beyondMounts(const std::string& path, const ShownShape& shape) {
    std::vector<bool> beyond(shape.folders.size(), false);
    const auto mounts = MountTable::current();
    const std::string real = realPath(path);
    if (!mounts || real.empty() || shape.folders.empty()) {
        return beyond;
    }
    std::vector<std::string> inside;
    for (const Mount& mount : *mounts) {
        if (!mount.covered && mount.mountPoint != real && PathUtils::isSameOrBelow(mount.mountPoint, real)) {
            inside.push_back(mount.mountPoint.substr(real == "/" ? 1 : real.size() + 1));
        }
    }
    if (inside.empty()) {
        return beyond;
    }
    std::map<std::pair<std::size_t, std::string_view>, std::size_t> childOf;
    for (std::size_t i = 1; i < shape.folders.size(); ++i) {
        childOf.emplace(std::pair<std::size_t, std::string_view>(shape.folders[i].folder, shape.folders[i].name), i);
    }
    for (const std::string& place : inside) {
        std::size_t at = 0;
        std::string_view rest = place;
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const auto next = childOf.find({at, rest.substr(0, slash)});
            if (next == childOf.end()) {
                at = SIZE_MAX;
                break;
            }
            at = next->second;
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        if (at != SIZE_MAX && at != 0) {
            beyond[at] = true;
        }
    }
    // Pre-order: a folder's own folder comes before it.
    for (std::size_t i = 1; i < shape.folders.size(); ++i) {
        beyond[i] = beyond[i] || beyond[shape.folders[i].folder];
    }
    return beyond;
}

} // namespace

std::vector<FileNode::Ptr> AppState::trashedInTree(const std::string& path) const {
    std::vector<FileNode::Ptr> nodes;
    if (const auto names = m_following.trashedNames.find(path); names != m_following.trashedNames.end()) {
        for (const std::string& name : names->second) {
            if (FileNode::Ptr node = findNode(name)) {
                nodes.push_back(std::move(node));
            }
        }
    }
    return nodes;
}

void AppState::followInTree(const DeletionRun& run, FileNode::Removal how) {
    m_following.trashedNames.clear();
    const TreeFollowPlan& plan = run.follow;
    if (!m_rootNode || plan.root != m_rootNode) {
        return; // a rescan replaced the tree meanwhile: it shows the disk already
    }
    const std::uint64_t edits = m_treeEdits;
    std::vector<FileNode::Ptr> measure;
    // The names that left the tree just now: what lies inside one of them left with it.
    std::set<std::string> left;
    const std::string& rootPath = m_rootNode->name;
    const auto leftWithAFolder = [&](std::string path) {
        for (; !left.empty() && path != rootPath && path.size() > 1; path = PathUtils::deletingLastComponent(path)) {
            if (left.contains(path)) {
                return true;
            }
        }
        return false;
    };
    for (const TreeFollowPlan::Place& place : plan.places) {
        const DiskChange& change = run.changes[place.change];
        for (const TreeFollowPlan::Name& name : place.names) {
            // The run detached the node of the path it was asked for itself.
            if ((name.asked && change.gone && run.byNode) || leftWithAFolder(name.path)) {
                continue;
            }
            const FileNode::Ptr node = findNode(name.path);
            if (node && change.gone && !name.mountPoint && node != m_rootNode) {
                // The view does not stay on a folder that went.
                const FileNode::Ptr parent = node->parent.lock();
                if (within(m_currentNode, node)) {
                    setCurrentNode(parent);
                }
                if (within(m_selectedNode, node)) {
                    setSelectedNode(parent);
                }
                detachNode(node, how);
                left.insert(name.path);
                continue;
            }
            if (node && node->isDirectory) {
                measure.push_back(node);
                continue;
            }
            // No node of its own (a file folded into its folder): its folder is measured again,
            // and a name it shares with files elsewhere leaves the record of hard links first.
            std::optional<TreeFollow::Reach> reached = TreeFollow::reach(m_rootNode, name.path);
            if (!reached || !reached->node->isDirectory) {
                continue;
            }
            if (change.gone && change.shown.kind != ItemIdentity::Kind::folder && m_rootNode->hardLinks) {
                std::unique_lock lock(*m_treeGuard);
                if (m_rootNode->hardLinks->foldedNameGone(*reached->node, change.shown.file,
                                                          how == FileNode::Removal::toTrash)) {
                    ++m_treeEdits;
                }
            }
            measure.push_back(reached->node);
        }
    }
    std::int64_t unreadable = 0;
    {
        std::unique_lock lock(*m_treeGuard);
        // The files that arrived in one folder are taken in together, whatever their number.
        std::vector<const TreeFollowPlan::Arrival*> files;
        const FileNode* lastFolder = nullptr;
        bool lastInTree = false;
        for (const TreeFollowPlan::Arrival& arrival : plan.arrivals) {
            // Arrivals mostly share a folder: whether it is still in the tree is asked once.
            if (arrival.folder.get() != lastFolder) {
                lastFolder = arrival.folder.get();
                lastInTree = belongsToCurrentTree(arrival.folder);
            }
            if (!lastInTree) {
                continue;
            }
            if (arrival.scanned) {
                const FileNode::Ptr node = FileNode::asEntry(arrival.scanned, arrival.name);
                arrival.folder->adoptAdjustingAncestors(node);
                // The banner counts the folders the tree holds that could not be read, those moved
                // into the Trash included.
                unreadable += node->parent.lock() == arrival.folder ? unreadableFoldersIn(*node) : 0;
            } else if (!arrival.files.files.empty()) {
                files.push_back(&arrival);
            } else {
                measure.push_back(arrival.folder);
            }
            ++m_treeEdits;
        }
        for (const TreeFollowPlan::Arrival* arrival : files) {
            arrival->folder->adoptFilesAdjustingAncestors(arrival->files);
        }
    }
    if (unreadable > 0) {
        setLastScanErrors(m_lastScanErrors + unreadable);
    }
    for (const TreeFollowPlan::Trashed& trashed : plan.trashed) {
        m_following.trashedNames[run.changes[trashed.change].url] = trashed.names;
    }
    for (const FileNode::Ptr& folder : measure) {
        remeasureNode(folder);
    }
    m_following.mountsShowTwice = plan.twins;
    followSingleLinks();
    if (m_treeEdits != edits) {
        publish(m_currentNode, m_currentNode, &AppState::currentNodeChanged);
    }
}

void AppState::followSingleLinks() {
    FileNodeHardLinks* links = m_rootNode ? m_rootNode->hardLinks.get() : nullptr;
    if (links == nullptr) {
        return;
    }
    std::vector<FileNodeHardLinks::Thinned> thinned = links->takeThinned();
    if (!m_following.mountsShowTwice || thinned.empty()) {
        return;
    }
    std::vector<std::pair<FileIdentity, std::string>> looks;
    for (const auto& file : thinned) {
        looks.emplace_back(file.identity, file.folder->path());
    }
    runInBackground([looks] { return singleLinkedIn(looks); },
                    [root = m_rootNode](AppState& state, std::optional<std::vector<FileIdentity>> single) {
                        if (!single || single->empty() || state.m_rootNode != root || !root->hardLinks) {
                            return;
                        }
                        {
                            std::unique_lock lock(*state.m_treeGuard);
                            for (const FileIdentity& identity : *single) {
                                root->hardLinks->singleLinked(identity);
                            }
                            ++state.m_treeEdits;
                        }
                        state.publish(state.m_currentNode, state.m_currentNode, &AppState::currentNodeChanged);
                        emit state.treeChanged();
                    });
}

void AppState::remeasureNode(const FileNode::Ptr& folder) {
    if (!folder || !folder->isDirectory || !belongsToCurrentTree(folder)) {
        return;
    }
    const bool waiting = std::any_of(m_following.measureQueue.begin(), m_following.measureQueue.end(),
                                     [&](const std::weak_ptr<FileNode>& queued) { return queued.lock() == folder; });
    if (!waiting) {
        m_following.measureQueue.push_back(folder);
    }
    measureNext();
}

void AppState::measureNext() {
    FileNode::Ptr folder;
    // Not while a deletion runs: it changes the disk before the tree follows it, and a measure
    // taken meanwhile would count what the tree is about to take in.
    while (!m_following.measuring && !m_isDeleting && !folder && !m_following.measureQueue.empty()) {
        folder = m_following.measureQueue.front().lock();
        m_following.measureQueue.pop_front();
        if (folder && !belongsToCurrentTree(folder)) {
            folder.reset();
        }
    }
    if (!folder) {
        return;
    }
    m_following.measuring = true;
    // The tree's shape below the folder, in pre-order: a folder comes before what it holds. Each
    // item is named within its folder, never by a path, whatever the depth.
    auto measure = std::make_shared<state::Remeasure>();
    measure->edits = m_treeEdits;
    auto shape = std::make_shared<ShownShape>();
    std::vector<std::pair<FileNode::Ptr, std::size_t>> stack{{folder, 0}};
    while (!stack.empty()) {
        auto [node, within] = std::move(stack.back());
        stack.pop_back();
        if (!node->isDirectory) {
            measure->files.push_back(node);
            shape->files.push_back({within, node->name});
            continue;
        }
        const std::size_t index = measure->folders.size();
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            stack.emplace_back(*it, index);
        }
        measure->folders.push_back(node);
        shape->folders.push_back({within, index == 0 ? std::string() : node->name});
    }
    // Done, or given up: the next one may start. A measure whose picture of the tree changed
    // meanwhile (a deletion, another measure) is not applied but made again from the tree as it
    // is then, so that what it finds is put where the tree now holds it.
    const auto finish = [](AppState& state, const std::shared_ptr<state::Remeasure>& measured, bool again) {
        state.m_following.measuring = false;
        if (again) {
            state.m_following.measureQueue.push_front(measured->folders.front());
        }
        state.measureNext();
    };
    // What another mount shows inside the folder (a bind mount, a file system mounted there) is
    // not measured with it: the measure stays on the folder's mount, as the deletion's removal
    // does, and the tree keeps what it shows there.
    runInBackground([path = folder->path(), shape] { return beyondMounts(path, *shape); },
                    [measure, shape, finish](AppState& state, std::optional<std::vector<bool>> beyond) {
                        const FileNode::Ptr& top = measure->folders.front();
                        if (!beyond || beyond->size() != measure->folders.size() || !state.belongsToCurrentTree(top) ||
                            state.m_treeEdits != measure->edits || state.m_isDeleting) {
                            finish(state, measure, beyond && state.belongsToCurrentTree(top));
                            return;
                        }
                        for (std::size_t i = 0; i < measure->folders.size(); ++i) {
                            if ((*beyond)[i]) {
                                measure->unmeasured.insert(measure->folders[i].get());
                            }
                        }
                        // The names of files with other names are counted without bytes: the record puts the
                        // blocks where it charges them (the name the walk meets first need not be that one).
                        std::vector<FileIdentity> elsewhere;
                        if (state.m_rootNode->hardLinks) {
                            elsewhere = state.m_rootNode->hardLinks->namedIn(*top);
                        }
                        state.runInBackground([measureShown = state.m_services.measureShown, path = top->path(), shape,
                                               elsewhere] { return measureShown(path, *shape, elsewhere); },
                                              [measure, finish](AppState& state, std::optional<ShownSizes> sizes) {
                                                  const bool current =
                                                      state.belongsToCurrentTree(measure->folders.front());
                                                  // A rescan may have replaced the tree meanwhile; it shows the disk
                                                  // already.
                                                  if (!sizes || sizes->folders.size() != measure->folders.size() ||
                                                      sizes->files.size() != measure->files.size() || !current ||
                                                      state.m_treeEdits != measure->edits || state.m_isDeleting) {
                                                      finish(state, measure, current && sizes.has_value());
                                                      return;
                                                  }
                                                  state.applyShownSizes(*measure, *sizes);
                                                  // What the pages listed from the folder is taken again, as after the
                                                  // deletion itself.
                                                  emit state.treeChanged();
                                                  finish(state, measure, false);
                                              });
                    });
}

void AppState::applyShownSizes(const state::Remeasure& measure, const ShownSizes& sizes) {
    const std::vector<FileNode::Ptr>& folders = measure.folders;
    const std::vector<FileNode::Ptr>& files = measure.files;
    const FileNodeHardLinks::FolderSet& unmeasured = measure.unmeasured;
    std::unique_lock lock(*m_treeGuard);
    ++m_treeEdits;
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
        if (unmeasured.contains(node.get()) || (above && unmeasured.contains(above.get()))) {
            return;
        }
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
        links->remeasured(*folder, FileNodeHardLinks::IdentitySet(sizes.linked.begin(), sizes.linked.end()), gone,
                          unmeasured);
    }
    std::int64_t unreadable = 0;
    for (const FileNode::Ptr& node : leaving) {
        unreadable += unreadableFoldersIn(*node);
        node->removeFromParentAdjustingAncestors();
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (gone.contains(folders[i].get()) || unmeasured.contains(folders[i].get())) {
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
        const FileNode::Ptr above = files[i]->parent.lock();
        if (!gone.contains(files[i].get()) && !(above && unmeasured.contains(above.get()))) {
            files[i]->size = sizes.files[i].bytes;
            files[i]->logicalSize = sizes.files[i].logicalBytes;
        }
    }
    if (FileNodeHardLinks* links = m_rootNode->hardLinks.get()) {
        links->chargeCarriers(*folder, unmeasured);
    }
    folder->refinalizeAdjustingAncestors();
    lock.unlock();
    forgetUnreadableFolders(unreadable);
    followSingleLinks();
    // The pages read the tree again.
    publish(m_currentNode, m_currentNode, &AppState::currentNodeChanged);
}

} // namespace qnt
