#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "app/DeletionSummary.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"

#include <set>

namespace qnt {

using DeletionSummary::batchAlert;
using DeletionSummary::failureCount;
using DeletionSummary::pathKey;
using DeletionSummary::permanentNotice;

void AppState::detachNode(const FileNode::Ptr& node) {
    std::unique_lock lock(*m_treeGuard);
    node->removeFromParentAdjustingAncestors();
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
            apply(state, run);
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
                [node, parent, size, permanent](AppState& state, const DeletionRun& run) {
                    const DeletionOutcome& outcome = run.outcomes.front();
                    if (!outcome.success) {
                        state.setAlertMessage(outcome.message ? *outcome.message : L10n::t("删除失败"));
                        return;
                    }
                    state.detachNode(node);
                    // A rescan or the settings page's clear may have replaced the tree meanwhile: the
                    // view then stays where it is rather than pointing into a tree nobody shows.
                    if (state.belongsToCurrentTree(parent)) {
                        state.setCurrentNode(parent);
                        state.setSelectedNode(parent);
                    }
                    state.showToast(
                        permanent ? permanentNotice(size)
                                  : L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放", {formattedBytesShort(size)}));
                });
}

void AppState::deleteFileNodes(const std::vector<FileNode::Ptr>& nodes, bool permanent,
                               std::function<void()> completion) {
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
        if (m_services.protectionReason(path)) {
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
        return;
    }
    runDeletion(std::move(urls), permanent, std::nullopt, false,
                [kept, total, permanent, completion](AppState& state, const DeletionRun& run) {
                    const auto& outcomes = run.outcomes;
                    std::set<std::string> succeeded;
                    for (const auto& outcome : outcomes) {
                        if (outcome.success) {
                            succeeded.insert(pathKey(outcome.url));
                        }
                    }
                    for (const auto& [node, path] : kept) {
                        if (!succeeded.count(pathKey(path))) {
                            continue;
                        }
                        if (state.m_selectedNode == node) {
                            const FileNode::Ptr parent = node->parent.lock();
                            state.setSelectedNode(parent ? parent : state.m_currentNode);
                        }
                        state.detachNode(node);
                    }
                    if (failureCount(outcomes) > 0) {
                        state.setAlertMessage(batchAlert(outcomes));
                    } else {
                        state.showToast(permanent ? permanentNotice(total)
                                                  : L10n::format("已移到废纸篓：约 %@，清空废纸篓后释放",
                                                                 {formattedBytesShort(total)}));
                    }
                    if (completion) {
                        completion();
                    }
                });
}

void AppState::deleteSystemDataItems(const std::vector<std::string>& paths, bool permanent,
                                     std::function<void()> completion) {
    if (m_isDeleting || paths.empty()) {
        return;
    }
    runDeletion(paths, permanent, std::nullopt, true, [permanent, completion](AppState& state, const DeletionRun& run) {
        if (failureCount(run.outcomes) > 0) {
            state.setAlertMessage(batchAlert(run.outcomes));
        } else {
            state.showToast(permanent ? permanentNotice(run.measuredBytes)
                                      : L10n::format("已移到废纸篓：约 %@", {formattedBytesShort(run.measuredBytes)}));
        }
        if (completion) {
            completion();
        }
    });
}

} // namespace qnt
