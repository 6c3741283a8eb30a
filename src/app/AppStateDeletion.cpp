#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/DeletionSummary.h"
#include "app/WorkSlice.h"
#include "l10n/Formatters.h"
#include "model/DuplicatePlanCheck.h"
#include "model/SharedBlocks.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qnt {

using DeletionSummary::batchAlert;
using DeletionSummary::failureCount;
using DeletionSummary::pathKey;
using DeletionSummary::permanentNotice;

namespace {

// What must still hold right before a copy goes: one of the copies its group keeps is still the
// file found. The page looked when it planned; the disk may have changed since, also while the
// copies before this one went.
std::function<std::optional<std::string>()>
keptCopyStays(std::shared_ptr<const std::vector<DuplicatePlanCheck::KeptCopy>> keeps) {
    if (!keeps || keeps->empty()) {
        return {};
    }
    return [keeps = std::move(keeps)]() -> std::optional<std::string> {
        const auto refusal = DuplicatePlanCheck::keptCopyRefusal(*keeps, FileStamp::atPath);
        return refusal ? std::optional(DuplicatePlanCheck::refusalText(*refusal)) : std::nullopt;
    };
}

} // namespace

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
    runInBackground(
        [self, deleteItems, work = std::move(work), permanent, terminateBundleID, stop = m_deletionStop] {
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
                    const auto one =
                        deleteItems({requests[i]}, permanent ? DeletionMode::permanent : DeletionMode::trash,
                                    i == 0 ? terminateBundleID : std::nullopt, allowAdmin);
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
            return work(deleteEach);
        },
        [urls = std::move(urls), apply = std::move(apply), permanent](AppState& state,
                                                                      std::optional<DeletionRun> result) {
            auto run = std::make_shared<DeletionRun>(std::move(result).value_or(DeletionRun{}));
            // Nothing is known of a run that ended in an exception: whatever it was handed failed.
            for (std::size_t i = run->outcomes.size(); i < urls.size(); ++i) {
                run->outcomes.push_back(DeletionOutcome{urls[i], false, std::nullopt, std::nullopt});
            }
            const std::uint64_t edits = state.m_treeEdits;
            state.detachGone(run, 0, permanent ? FileNode::Removal::permanent : FileNode::Removal::toTrash,
                             [&state, run, apply, edits] {
                                 state.setIsDeleting(false);
                                 apply(state, *run);
                                 if (state.m_treeEdits != edits) {
                                     emit state.treeChanged();
                                 }
                                 // A scan asked for meanwhile walks now, over what the deletion left.
                                 state.resumeWaitingScan();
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
    // A large run leaves a detached node and a record per item; freeing them here would hold the
    // window about as long as a slice of detaching. Nothing reads them any more (a node another
    // holder keeps stays with it), so a pool thread lets go of them.
    appStatePool().start([gone = std::move(run->gone), outcomes = std::move(run->outcomes)] {});
}

void AppState::stopDeletionAfterCurrentItem() {
    if (m_isDeleting) {
        m_deletionStop->store(true);
    }
}

void AppState::trashNode(const FileNode::Ptr& node, bool permanent) {
    if (m_isDeleting || !node) {
        return;
    }
    // The place may have become protected since the confirmation was shown (a mount, a bind of a
    // system folder): the user asked for something, so the refusal says why.
    if (auto reason = protectionReason(node)) {
        setAlertMessage(*reason);
        return;
    }
    const std::string url = node->path();
    const FileNode::Ptr parent = node->parent.lock();
    const std::int64_t size = node->size;
    // What the scan could not read is gone too, but was never counted: the notice says "at least".
    const bool unread = node->holdsUnreadContent;
    runDeletion({DeletionRequest{url, node->identity(), std::nullopt}}, permanent, std::nullopt, false,
                [node, parent, size, unread, permanent, url](AppState& state, const DeletionRun& run) {
                    const DeletionOutcome& outcome = run.outcomes.front();
                    if (!outcome.success) {
                        state.setAlertMessage(outcome.message ? *outcome.message : L10n::t("删除失败"));
                        if (outcome.removedInPart) {
                            state.remeasureNode(node);
                        }
                        // A move that failed may still have made the Trash's folders.
                        state.remeasureTrashFolders(trashFoldersOf(run.outcomes));
                        return;
                    }
                    // Blocks another name of a file still links are not freed, whichever name carried them.
                    const auto how = permanent ? FileNode::Removal::permanent : FileNode::Removal::toTrash;
                    const std::int64_t freed = size - node->bytesKeptByOtherNames(how);
                    state.detachNode(node, how);
                    // A rescan or the settings page's clear may have replaced the tree meanwhile: the
                    // view then stays where it is rather than pointing into a tree nobody shows.
                    if (state.belongsToCurrentTree(parent)) {
                        state.setCurrentNode(parent);
                        state.setSelectedNode(parent);
                    }
                    if (node->isPackage && PathUtils::toLower(node->name).ends_with(".app")) {
                        state.removeDeletedApp(url);
                    }
                    // What went into a Trash the tree holds is still on the disk there.
                    state.remeasureTrashFolders(trashFoldersOf(run.outcomes));
                    const std::string bytes = formattedBytesShort(freed);
                    if (unread) {
                        state.showToast(permanent ? L10n::format("已永久删除：至少 %@", {bytes})
                                                  : L10n::format("已移到废纸篓：至少 %@，清空废纸篓后释放", {bytes}));
                    } else {
                        state.showToast(permanent ? permanentNotice(freed)
                                                  : L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放", {bytes}));
                    }
                });
}

void AppState::deleteFileNodes(std::vector<FileNode::Ptr> nodes, bool permanent, DeletionCompletion completion,
                               std::vector<DeletionOutcome> refused) {
    deleteFiles(std::move(nodes), {}, permanent, std::move(completion), std::move(refused));
}

AppState::DeletionPromise AppState::deletionPromise(const std::vector<FileNode::Ptr>& nodes, bool permanent) const {
    return deletionPromise(nodes, permanent, listRefusal());
}

AppState::DeletionPromise AppState::deletionPromise(const std::vector<FileNode::Ptr>& nodes, bool permanent,
                                                    const DeletionService::PlaceRefusal& refusal) const {
    DeletionPromise promise;
    std::set<std::string> seen;
    const auto how = permanent ? FileNode::Removal::permanent : FileNode::Removal::toTrash;
    for (const auto& node : nodes) {
        if (!node || node->isDirectory || node == m_rootNode) {
            continue;
        }
        const std::string path = node->path();
        if (m_services.protectionReason(path) || (refusal && refusal(path)) || !seen.insert(pathKey(path)).second) {
            continue;
        }
        ++promise.files;
        // The tree holds one node per file, so no two of them share blocks the other would free.
        promise.bytes += node->size - node->bytesKeptByOtherNames(how);
    }
    return promise;
}

void AppState::deleteDuplicatePlan(DuplicateResults::DeletionPlan plan, bool permanent, DeletionCompletion completion) {
    std::vector<FileNode::Ptr> nodes;
    std::vector<FileStamp> contents;
    if (plan.copies.empty()) {
        return;
    }
    std::unordered_map<const FileNode*, std::size_t> listedAt;
    for (const auto& copy : plan.copies) {
        if (!copy.ticked || !copy.found) {
            continue; // a copy that cannot be checked is held back by the check
        }
        const auto [at, first] = listedAt.emplace(copy.node.get(), nodes.size());
        if (first) {
            nodes.push_back(copy.node);
            contents.push_back(*copy.found);
        } else {
            contents[at->second] = *copy.found;
        }
    }
    // The disk may have changed since the search: a group goes only while a copy it keeps, and
    // every copy it deletes, is still the file found. Looked at where the copies are deleted, as
    // that reads every copy of the groups.
    auto check = [plan = std::move(plan), guard = m_treeGuard] {
        const DuplicatePlanCheck::Result found = DuplicatePlanCheck::check(plan, FileStamp::atPath, guard.get());
        FilesChecked checked;
        for (const auto& file : found.refused) {
            checked.refused.push_back({file.path, false, std::nullopt, DuplicatePlanCheck::refusalText(file.reason)});
        }
        for (const auto& [path, keeps] : found.keeps) {
            checked.beforeActing.emplace(path, keptCopyStays(keeps));
        }
        return checked;
    };
    deleteFiles(std::move(nodes), std::move(contents), permanent, std::move(completion), {}, std::move(check));
}

void AppState::deleteFiles(std::vector<FileNode::Ptr> nodes, std::vector<FileStamp> contents, bool permanent,
                           DeletionCompletion completion, std::vector<DeletionOutcome> refused, FilesCheck check) {
    if (m_isDeleting) {
        return;
    }
    // Only a file that is not the scan root is deleted (directories are left out); where there is
    // none, nothing runs. Which ones they are is sorted out where they are deleted.
    const auto deletable = [root = m_rootNode](const FileNode::Ptr& node) {
        return node && !node->isDirectory && node != root;
    };
    if (!check && std::none_of(nodes.begin(), nodes.end(), deletable)) {
        if (!refused.empty()) {
            setAlertMessage(batchAlert(refused));
        }
        return;
    }
    // What the deleting thread found, for the main thread once the run is over.
    struct Taken {
        bool ran = false; // the deleting thread's work came to its end
        bool any = false; // whether anything was handed to the deletion
        std::int64_t total = 0;
        std::set<std::string> deleted;
    };
    auto taken = std::make_shared<Taken>();
    auto work = [nodes = std::move(nodes), contents = std::move(contents), deletable, refused = std::move(refused),
                 check = std::move(check), taken, guard = m_treeGuard,
                 protection = m_services.protectionReason](const DeleteEach& deleteEach) {
        DeletionRun run;
        run.outcomes = refused;
        std::unordered_set<std::string> held;
        FilesChecked checked;
        if (check) {
            checked = check();
            for (auto& outcome : checked.refused) {
                held.insert(pathKey(outcome.url));
                run.outcomes.push_back(std::move(outcome));
            }
        }
        // Read while no detach changes the tree.
        struct Found {
            std::size_t index = 0; // in nodes
            std::string path;
            ItemIdentity identity;
            std::int64_t size = 0;
        };
        std::vector<Found> found;
        found.reserve(nodes.size());
        {
            std::shared_lock lock(*guard);
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                if (deletable(nodes[i])) {
                    found.push_back({i, nodes[i]->path(), nodes[i]->identity(), nodes[i]->size});
                }
            }
        }
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::vector<std::size_t> requestOf(found.size(), kNone);
        std::vector<DeletionRequest> requests;
        std::unordered_map<std::string, std::size_t> seen;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const std::string& path = found[i].path;
            std::string key = pathKey(path);
            if (held.contains(key)) {
                continue;
            }
            if (auto reason = protection(path)) {
                // Said, not left out in silence. A file that left the tree since it was shown
                // (deleted from another page) has only its name left, which no rule would allow.
                run.outcomes.push_back(DeletionOutcome{
                    path, false, std::nullopt, PathUtils::isAbsolute(path) ? *reason : L10n::t("项目已不存在")});
                continue;
            }
            // A file listed twice is deleted once, and its size counts once in the notice.
            const auto [at, first] = seen.emplace(std::move(key), requests.size());
            if (first) {
                const std::size_t n = found[i].index;
                const auto beforeActing = checked.beforeActing.find(path);
                requests.push_back({path, found[i].identity,
                                    n < contents.size() ? std::optional<FileStamp>(contents[n]) : std::nullopt,
                                    beforeActing != checked.beforeActing.end() ? beforeActing->second : nullptr});
                taken->total += found[i].size;
            }
            requestOf[i] = at->second;
        }
        taken->any = !requests.empty();
        taken->ran = requests.empty();
        if (requests.empty()) {
            return run;
        }
        const std::vector<DeletionOutcome> outcomes = deleteEach(requests);
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (requestOf[i] != kNone && outcomes[requestOf[i]].success) {
                run.gone.push_back(nodes[found[i].index]);
                taken->deleted.insert(found[i].path);
            }
        }
        run.trashFolders = trashFoldersOf(outcomes);
        run.outcomes.insert(run.outcomes.end(), outcomes.begin(), outcomes.end());
        taken->ran = true;
        return run;
    };
    runDeletion(std::move(work), {}, permanent, std::nullopt,
                [taken, permanent, completion = std::move(completion)](AppState& state, const DeletionRun& run) {
                    if (!taken->ran) {
                        // An exception ended the work: nothing is known of what it did.
                        state.setAlertMessage(L10n::t("删除失败"));
                        return;
                    }
                    if (!taken->any) {
                        // Nothing was handed to the deletion: what was held back says why.
                        if (!run.outcomes.empty()) {
                            state.setAlertMessage(batchAlert(run.outcomes));
                        }
                        return;
                    }
                    // What went into a Trash the tree holds is still on the disk there.
                    state.remeasureTrashFolders(run.trashFolders);
                    if (failureCount(run.outcomes) > 0) {
                        state.setAlertMessage(batchAlert(run.outcomes));
                    } else {
                        const std::int64_t freed = taken->total - run.keptByOtherNames;
                        state.showToast(permanent ? permanentNotice(freed)
                                                  : L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放",
                                                                 {formattedBytesShort(freed)}));
                    }
                    if (completion) {
                        completion(taken->deleted);
                    }
                    // One path per deleted file: let go of on a pool thread, as the run's records are.
                    appStatePool().start([deleted = std::move(taken->deleted)] {});
                });
}

bool AppState::deleteSystemDataItems(const std::vector<DeletionRequest>& items, bool permanent,
                                     DeletionCompletion completion) {
    if (m_isDeleting || items.empty()) {
        return false;
    }
    runDeletion(items, permanent, std::nullopt, true, [permanent, completion](AppState& state, const DeletionRun& run) {
        state.followPathDeletionsInTree(run.outcomes, permanent);
        if (failureCount(run.outcomes) > 0) {
            state.setAlertMessage(batchAlert(run.outcomes));
        } else {
            state.showToast(permanent ? permanentNotice(run.measuredBytes)
                                      : L10n::format("已移到废纸篓：约 %@", {formattedBytesShort(run.measuredBytes)}));
        }
        if (completion) {
            std::set<std::string> deleted;
            for (const auto& outcome : run.outcomes) {
                if (outcome.success) {
                    deleted.insert(outcome.url);
                }
            }
            completion(deleted);
        }
        state.scanSystemData(true);
    });
    return true;
}

void AppState::deleteSelectedLeftovers(const InstalledApp& app, bool permanent) {
    if (m_isDeleting) {
        return;
    }
    const auto items = selectedLeftoverItems();
    if (items.empty()) {
        return;
    }
    std::vector<DeletionRequest> requests;
    // What the deletion frees: a file two items share counts once, one a name elsewhere keeps not at all.
    const std::int64_t total = SharedBlocks::freed(SharedBlocks::partsOf(items));
    bool includesBundle = false;
    for (const auto& item : items) {
        requests.push_back({item.url, item.identity, std::nullopt});
        includesBundle = includesBundle || item.kind == LeftoverKind::appBundle;
    }
    if (includesBundle && isAppRunning(app) && !UserDefaults::standard().boolValue("autoQuitApps")) {
        setAlertMessage(L10n::format("「%@」正在运行。请先退出应用再卸载。", {oneLineText(app.name)}));
        return;
    }
    // With the bundle selected the service is always told which application to quit (it waits
    // a moment before the first item); without it a running application is left alone.
    std::optional<std::string> terminate = includesBundle ? std::optional<std::string>(app.bundleID) : std::nullopt;
    runDeletion(
        std::move(requests), permanent, std::move(terminate), false,
        [app, total, permanent, includesBundle](AppState& state, const DeletionRun& run) {
            state.followPathDeletionsInTree(run.outcomes, permanent);
            std::set<std::string> removed;
            for (const auto& outcome : run.outcomes) {
                if (outcome.success) {
                    removed.insert(pathKey(outcome.url));
                }
            }
            auto leftovers = state.m_leftovers;
            std::erase_if(leftovers, [&](const LeftoverItem& item) { return removed.count(pathKey(item.url)) > 0; });
            state.setLeftovers(std::move(leftovers));
            auto ids = state.m_selectedLeftoverIDs;
            std::erase_if(ids, [&](const std::string& id) { return removed.count(pathKey(id)) > 0; });
            state.setSelectedLeftoverIDs(std::move(ids));
            if (includesBundle && removed.count(pathKey(app.url))) {
                auto apps = state.m_apps;
                std::erase_if(apps, [&](const InstalledApp& a) { return pathKey(a.url) == pathKey(app.url); });
                state.setApps(std::move(apps));
                state.setSelectedAppID(std::nullopt);
                state.setLeftovers({});
                state.setSelectedLeftoverIDs({});
            }
            state.refreshRunningApps();
            const std::int64_t failures = failureCount(run.outcomes);
            if (failures == 0) {
                state.showToast(permanent ? permanentNotice(total)
                                          : L10n::format("已移到废纸篓：约 %@。清空废纸篓后释放空间。",
                                                         {formattedBytesShort(total)}));
                return;
            }
            const auto successes = static_cast<std::int64_t>(run.outcomes.size()) - failures;
            const std::string rest =
                failures > 4 ? L10n::format("\n…另有 %@ 项失败", {Count::plain(failures - 4)}) : std::string();
            const Count succeeded = Count::plain(successes);
            const Count failed = Count::plain(failures);
            state.setAlertMessage(L10n::format("成功 %@ 项，失败 %@ 项。\n\n%@%@",
                                               {succeeded, failed, DeletionSummary::failureLines(run.outcomes), rest}));
        });
}

} // namespace qnt
