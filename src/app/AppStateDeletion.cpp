#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/DeletionSummary.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

using DeletionSummary::batchAlert;
using DeletionSummary::failureCount;
using DeletionSummary::pathKey;
using DeletionSummary::permanentNotice;

void AppState::detachNode(const FileNode::Ptr& node) {
    std::unique_lock lock(*m_treeGuard);
    node->removeFromParentAdjustingAncestors();
    ++m_treeEdits;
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

void AppState::runDeletion(std::vector<std::string> urls, bool permanent, std::optional<std::string> terminateBundleID,
                           bool measureFirst, std::function<void(AppState&, const DeletionRun&)> apply) {
    setIsDeleting(true);
    QPointer<AppState> self(this);
    auto deleteItems = m_services.deleteItems;
    auto measure = m_services.measureSize;
    runInBackground(
        [self, deleteItems, measure, urls, permanent, terminateBundleID, measureFirst] {
            DeletionRun run;
            if (measureFirst) {
                // Taken before anything is deleted, so it includes the items that will fail.
                for (const auto& url : urls) {
                    run.measuredBytes += measure(url);
                }
            }
            const bool allowAdmin = !self.isNull() && UserDefaults::standard().boolValue("allowAdminDelete");
            run.outcomes = deleteItems(urls, permanent ? DeletionMode::permanent : DeletionMode::trash,
                                       terminateBundleID, allowAdmin);
            return run;
        },
        [urls, apply](AppState& state, std::optional<DeletionRun> result) {
            state.setIsDeleting(false);
            // The service promises one outcome per path; anything it could not say counts as failed,
            // never as deleted.
            DeletionRun run = result.value_or(DeletionRun{});
            for (std::size_t i = run.outcomes.size(); i < urls.size(); ++i) {
                run.outcomes.push_back(DeletionOutcome{urls[i], false, std::nullopt, std::nullopt});
            }
            const std::uint64_t edits = state.m_treeEdits;
            apply(state, run);
            if (state.m_treeEdits != edits) {
                emit state.treeChanged();
            }
            // A scan asked for meanwhile walks now, over what the deletion left.
            state.resumeWaitingScan();
        });
}

void AppState::trashNode(const FileNode::Ptr& node, bool permanent) {
    if (m_isDeleting || !node || protectionReason(node)) {
        return;
    }
    const std::string url = node->path();
    const FileNode::Ptr parent = node->parent.lock();
    const std::int64_t size = node->size;
    runDeletion({url}, permanent, std::nullopt, false,
                [node, parent, size, permanent, url](AppState& state, const DeletionRun& run) {
                    const DeletionOutcome& outcome = run.outcomes.front();
                    if (!outcome.success) {
                        state.setAlertMessage(outcome.message ? *outcome.message : L10n::t("删除失败"));
                        return;
                    }
                    // Blocks another name of a file still links are not freed, whichever name carried them.
                    const std::int64_t freed = size - node->bytesKeptByOtherNames();
                    state.detachNode(node);
                    // A rescan or the settings page's clear may have replaced the tree meanwhile: the
                    // view then stays where it is rather than pointing into a tree nobody shows.
                    if (state.belongsToCurrentTree(parent)) {
                        state.setCurrentNode(parent);
                        state.setSelectedNode(parent);
                    }
                    if (node->isPackage && PathUtils::toLower(node->name).ends_with(".app")) {
                        state.removeDeletedApp(url);
                    }
                    state.showToast(permanent ? permanentNotice(freed)
                                              : L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放",
                                                             {formattedBytesShort(freed)}));
                });
}

void AppState::deleteFileNodes(const std::vector<FileNode::Ptr>& nodes, bool permanent, DeletionCompletion completion,
                               std::vector<DeletionOutcome> refused) {
    if (m_isDeleting) {
        return;
    }
    std::vector<std::pair<FileNode::Ptr, std::string>> kept;
    std::vector<std::string> urls;
    std::set<std::string> seen;
    std::int64_t total = 0;
    for (const auto& node : nodes) {
        if (!node || node->isDirectory || node == m_rootNode) {
            continue;
        }
        std::string path = node->path();
        if (auto reason = m_services.protectionReason(path)) {
            // Said, not left out in silence. A file that left the tree since it was shown (deleted
            // from another page) has only its name left, which no rule would allow.
            refused.push_back(DeletionOutcome{path, false, std::nullopt,
                                              PathUtils::isAbsolute(path) ? *reason : L10n::t("项目已不存在")});
            continue;
        }
        // A file listed twice is deleted once, and its size counts once in the notice.
        if (seen.insert(pathKey(path)).second) {
            urls.push_back(path);
            total += node->size;
        }
        kept.emplace_back(node, std::move(path));
    }
    if (kept.empty()) {
        if (!refused.empty()) {
            setAlertMessage(batchAlert(refused));
        }
        return;
    }
    runDeletion(std::move(urls), permanent, std::nullopt, false,
                [kept, total, permanent, completion, refused](AppState& state, const DeletionRun& run) {
                    std::vector<DeletionOutcome> outcomes = refused;
                    outcomes.insert(outcomes.end(), run.outcomes.begin(), run.outcomes.end());
                    std::set<std::string> succeeded;
                    for (const auto& outcome : outcomes) {
                        if (outcome.success) {
                            succeeded.insert(pathKey(outcome.url));
                        }
                    }
                    std::set<std::string> deleted;
                    std::int64_t freed = total;
                    for (const auto& [node, path] : kept) {
                        if (!succeeded.count(pathKey(path))) {
                            continue;
                        }
                        deleted.insert(path);
                        if (state.m_selectedNode == node) {
                            const FileNode::Ptr parent = node->parent.lock();
                            state.setSelectedNode(parent ? parent : state.m_currentNode);
                        }
                        // One at a time: after one name of a file went, the next one carries its
                        // blocks, so deleting both frees them.
                        freed -= node->bytesKeptByOtherNames();
                        state.detachNode(node);
                    }
                    if (failureCount(outcomes) > 0) {
                        state.setAlertMessage(batchAlert(outcomes));
                    } else {
                        state.showToast(permanent ? permanentNotice(freed)
                                                  : L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放",
                                                                 {formattedBytesShort(freed)}));
                    }
                    if (completion) {
                        completion(deleted);
                    }
                });
}

bool AppState::deleteSystemDataItems(const std::vector<std::string>& paths, bool permanent,
                                     DeletionCompletion completion) {
    if (m_isDeleting || paths.empty()) {
        return false;
    }
    runDeletion(paths, permanent, std::nullopt, true, [permanent, completion](AppState& state, const DeletionRun& run) {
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
    std::vector<std::string> urls;
    std::int64_t total = 0;
    bool includesBundle = false;
    for (const auto& item : items) {
        urls.push_back(item.url);
        total += item.size;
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
        std::move(urls), permanent, std::move(terminate), false,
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
