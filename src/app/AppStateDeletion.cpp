#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/DeletionSummary.h"
#include "l10n/Formatters.h"
#include "model/DuplicatePlanCheck.h"
#include "model/SharedBlocks.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"

#include <algorithm>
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
    const DeletionRequest request{url, node->identity(), std::nullopt};
    auto work = [request, node](const DeleteEach& deleteEach) {
        DeletionRun run;
        run.byNode = true;
        run.outcomes = deleteEach({request});
        if (run.outcomes.front().success) {
            run.gone.push_back(node);
        }
        return run;
    };
    runDeletion(std::move(work), {url}, permanent, std::nullopt,
                [node, parent, size, unread, permanent, url](AppState& state, const DeletionRun& run) {
                    const DeletionOutcome& outcome = run.outcomes.front();
                    if (!outcome.success) {
                        state.setAlertMessage(outcome.message ? *outcome.message : L10n::t("删除失败"));
                        return;
                    }
                    // Blocks another name of a file still links are not freed, whichever name carried them.
                    const std::int64_t freed = size - run.keptByOtherNames;
                    // A rescan or the settings page's clear may have replaced the tree meanwhile: the
                    // view then stays where it is rather than pointing into a tree nobody shows.
                    if (state.belongsToCurrentTree(parent)) {
                        state.setCurrentNode(parent);
                        state.setSelectedNode(parent);
                    }
                    if (node->isPackage && PathUtils::toLower(node->name).ends_with(".app")) {
                        state.removeDeletedApp(url);
                    }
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
        run.byNode = true;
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
