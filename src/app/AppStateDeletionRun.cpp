#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/WorkSlice.h"
#include "model/SharedBlocks.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a deletion runs, whatever page asked for it: one item at a time on the deleting thread,
// then, on the main thread, the tree follows what went and what the moves brought into it before
// the page learns the outcome.

namespace qnt {

std::int64_t AppState::unreadableFoldersIn(const FileNode& top) {
    // A folder holding none says so: a deleted file or plain folder costs no walk.
    if (!top.holdsUnreadContent && !top.contentUnread()) {
        return 0;
    }
    std::int64_t count = 0;
    std::vector<const FileNode*> stack{&top};
    while (!stack.empty()) {
        const FileNode* node = stack.back();
        stack.pop_back();
        count += node->contentUnread() ? 1 : 0;
        for (const auto& child : node->children) {
            if (child->holdsUnreadContent || child->contentUnread()) {
                stack.push_back(child.get());
            }
        }
    }
    return count;
}

void AppState::detachNode(const FileNode::Ptr& node, FileNode::Removal how) {
    std::int64_t unreadable = 0;
    {
        std::unique_lock lock(*m_treeGuard);
        unreadable = detachHoldingGuard(node, how);
    }
    forgetUnreadableFolders(unreadable);
}

std::int64_t AppState::detachHoldingGuard(const FileNode::Ptr& node, FileNode::Removal how) {
    // Counted first: for a file it is mostly none, and then the walk up to the root, once for each
    // of 100,000 files a deletion detaches, is left out.
    std::int64_t unreadable = unreadableFoldersIn(*node);
    if (unreadable > 0 && !belongsToCurrentTree(node)) {
        unreadable = 0;
    }
    node->removeFromParentAdjustingAncestors(how);
    ++m_treeEdits;
    return unreadable;
}

void AppState::forgetUnreadableFolders(std::int64_t count) {
    // The banner counts the unreadable folders the tree still holds.
    if (count > 0) {
        setLastScanErrors(std::max<std::int64_t>(m_lastScanErrors - count, 0));
    }
}

bool AppState::belongsToCurrentTree(const FileNode::Ptr& node) const {
    if (!node || !m_rootNode) {
        return false;
    }
    FileNode::Ptr top = node;
    while (auto up = top->parent.lock()) {
        top = up;
    }
    return top == m_rootNode;
}

void AppState::runDeletion(std::vector<DeletionRequest> requests, bool permanent,
                           std::optional<std::string> terminateBundleID, bool measureFirst, ApplyDeletion apply) {
    std::vector<std::string> urls;
    urls.reserve(requests.size());
    for (const auto& request : requests) {
        urls.push_back(request.url);
    }
    auto measure = m_services.measureItem;
    runDeletion(
        [requests = std::move(requests), measure, measureFirst](const DeleteEach& deleteEach) {
            DeletionRun run;
            if (measureFirst) {
                // Taken before anything is deleted, so it includes the items that will fail.
                std::vector<FileSizeResult> measured;
                measured.reserve(requests.size());
                for (const auto& request : requests) {
                    measured.push_back(measure(request.url));
                }
                std::vector<SharedBlocks::Part> parts;
                for (const auto& item : measured) {
                    parts.push_back({item.bytes, &item.linked});
                }
                run.measuredBytes = SharedBlocks::freed(parts);
            }
            run.outcomes = deleteEach(requests);
            return run;
        },
        std::move(urls), permanent, std::move(terminateBundleID), std::move(apply));
}

void AppState::runDeletion(std::function<DeletionRun(const DeleteEach&)> work, std::vector<std::string> urls,
                           bool permanent, std::optional<std::string> terminateBundleID, ApplyDeletion apply) {
    setIsDeleting(true);
    m_deletionStop = std::make_shared<std::atomic<bool>>(false);
    QPointer<AppState> self(this);
    auto deleteItems = m_services.deleteItems;
    // What the tree is to do is worked out where the deletion ran, against the tree shown now.
    const std::int64_t threshold = minFileSizeThreshold(UserDefaults::standard().doubleValue("minFileSizeMB"));
    runInBackground(
        [self, deleteItems, work = std::move(work), permanent, terminateBundleID, stop = m_deletionStop,
         root = m_rootNode, guard = m_treeGuard, threshold, scan = m_services.scanTree] {
            std::vector<DiskChange> changes;
            // Where the tree reaches each item, as the mounts show it before anything goes.
            TreeFollow::Places places(root);
            const DeleteEach deleteEach = [&](const std::vector<DeletionRequest>& requests) {
                std::vector<DeletionOutcome> outcomes;
                outcomes.reserve(requests.size());
                // One item at a time, so that a stop (the program is asked to end) comes between two
                // items and never inside one: an item half moved to the Trash would leave its record
                // there without its file. The application to quit is asked before the first item.
                for (std::size_t i = 0; i < requests.size() && !stop->load(); ++i) {
                    // Read right before each item, not when the job started: measuring or the items
                    // before may take long, and a state gone meanwhile allows nothing more.
                    const bool allowAdmin = !self.isNull() && UserDefaults::standard().boolValue("allowAdminDelete");
                    std::vector<PlaceName> names = places.namesOf(requests[i].url);
                    const auto one =
                        deleteItems({requests[i]}, permanent ? DeletionMode::permanent : DeletionMode::trash,
                                    i == 0 ? terminateBundleID : std::nullopt, allowAdmin);
                    for (const DeletionOutcome& outcome : one) {
                        changes.push_back({outcome.url, requests[i].shown, outcome.success, outcome.removedInPart,
                                           outcome.trashedURL, outcome.madeTrashFolders, std::move(names)});
                        if ((outcome.success || outcome.removedInPart) &&
                            requests[i].shown.kind == ItemIdentity::Kind::folder) {
                            places.reread();
                        }
                    }
                    outcomes.insert(outcomes.end(), one.begin(), one.end());
                }
                // The service promises one outcome per path; anything it could not say counts as
                // failed, never as deleted.
                for (std::size_t i = outcomes.size(); i < requests.size(); ++i) {
                    outcomes.push_back(DeletionOutcome{requests[i].url, false, std::nullopt, std::nullopt});
                }
                outcomes.resize(requests.size());
                return outcomes;
            };
            DeletionRun run = work(deleteEach);
            run.changes = std::move(changes);
            run.follow = TreeFollow::plan(run.changes, root, *guard, threshold, scan);
            return run;
        },
        [urls = std::move(urls), apply = std::move(apply), permanent](AppState& state,
                                                                      std::optional<DeletionRun> result) {
            auto run = std::make_shared<DeletionRun>(std::move(result).value_or(DeletionRun{}));
            // Nothing is known of a run that ended in an exception: whatever it was handed failed.
            for (std::size_t i = run->outcomes.size(); i < urls.size(); ++i) {
                run->outcomes.push_back(DeletionOutcome{urls[i], false, std::nullopt, std::nullopt});
            }
            const std::uint64_t edits = state.m_treeEdits;
            const auto how = permanent ? FileNode::Removal::permanent : FileNode::Removal::toTrash;
            state.detachGone(run, 0, how, [&state, run, apply, edits, how] {
                state.followInTree(*run, how);
                state.setIsDeleting(false);
                apply(state, *run);
                if (state.m_treeEdits != edits) {
                    emit state.treeChanged();
                }
                // A scan asked for meanwhile walks now, over what the deletion left, and
                // so do the measures of the tree's folders.
                state.resumeWaitingScan();
                state.measureNext();
            });
        });
}

void AppState::detachGone(std::shared_ptr<DeletionRun> run, std::size_t from, FileNode::Removal how,
                          std::function<void()> then) {
    // The lock is taken once per slice, so that a walk of the tree on another thread waits no
    // longer than the window does.
    WorkSlice slice;
    std::size_t next = from;
    std::optional<FileNode::Ptr> reselect;
    std::int64_t unreadable = 0;
    {
        std::unique_lock lock(*m_treeGuard);
        while (next < run->gone.size()) {
            const FileNode::Ptr& node = run->gone[next++];
            if (!reselect && m_selectedNode == node) {
                const FileNode::Ptr parent = node->parent.lock();
                reselect = parent ? parent : m_currentNode;
            }
            // One at a time: after one name of a file went, the next one carries its blocks, so
            // deleting both frees them.
            run->keptByOtherNames += node->bytesKeptByOtherNames(how);
            unreadable += detachHoldingGuard(node, how);
            if (slice.over()) {
                break;
            }
        }
    }
    // Outside the guard: what follows the selection or the banner may read the tree.
    if (reselect) {
        setSelectedNode(*reselect);
    }
    forgetUnreadableFolders(unreadable);
    if (next < run->gone.size()) {
        QTimer::singleShot(0, this, [this, run = std::move(run), next, how, then = std::move(then)]() mutable {
            detachGone(std::move(run), next, how, std::move(then));
        });
        return;
    }
    then();
    // A large run leaves a detached node, a record and a change on the disk per item, and the
    // plan the tree followed; freeing them here would hold the window longer than a slice of
    // detaching. Nothing reads them any more (a node another holder keeps stays with it), so a
    // pool thread lets go of all of them.
    startOn(appStatePool(), [left = std::move(*run)] {});
}

void AppState::stopDeletionAfterCurrentItem() {
    if (m_isDeleting) {
        m_deletionStop->store(true);
    }
}

} // namespace qnt
