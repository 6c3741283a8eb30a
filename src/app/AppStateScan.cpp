#include "app/AppState.h"

#include "app/AppStateJobs.h"
#include "platform/PathUtils.h"
#include "platform/UserDefaults.h"
#include "services/BookmarkStore.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

void AppState::chooseFolderAndScan() {
    FolderPickerRequest request{L10n::t("开始扫描"), L10n::t("选择要分析空间占用的目录"),
                                BookmarkStore::realHomeDirectory()};
    const auto folder = m_services.pickFolder(request);
    if (!folder) {
        return;
    }
    // A folder that is already stored or cannot be remembered is scanned all the same.
    (void)m_services.addAuthorizedFolder(*folder);
    setAuthorizedDirectoryCount(m_services.authorizedFolderCount());
    performScan(*folder);
}

namespace {

// The counters of a walk that has not begun: nothing counted, started now.
ScanProgress freshProgress() {
    ScanProgress fresh;
    fresh.startedAt = std::chrono::system_clock::now();
    return fresh;
}

} // namespace

void AppState::performScan(const std::string& path) {
    if (m_isScanning) {
        return;
    }
    const std::int64_t generation = ++m_scanGeneration;
    auto token = std::make_shared<ScanCancellation>();
    m_scanCancellation = token;

    setSection(Section::analysis);
    setIsScanning(true);
    setScanError(std::nullopt);
    setLastScanErrors(0);
    setProgress(freshProgress());
    setScanRootURL(path);

    if (m_isDeleting) {
        // A walk beside a deletion counts what is about to go and finds its folders unreadable
        // while they are taken apart; and the deletion's outcome would reach only the old tree.
        publish(m_waitingScan, std::optional<WaitingScan>(WaitingScan{path, generation, token}),
                &AppState::scanWaitsForDeletionChanged);
        m_waitingScanTimer.start();
        return;
    }
    walkFolder(path, generation, token);
}

void AppState::resumeWaitingScan() {
    if (!m_waitingScan) {
        return;
    }
    const bool cancelled = m_waitingScan->token->isCancelled();
    if (m_isDeleting && !cancelled) {
        return;
    }
    m_waitingScanTimer.stop();
    const WaitingScan scan = *m_waitingScan;
    publish(m_waitingScan, std::optional<WaitingScan>(), &AppState::scanWaitsForDeletionChanged);
    if (cancelled) {
        finishScan(scan.generation, scan.token, nullptr, 0);
        return;
    }
    // The time shown and kept is the walk's, not the wait's.
    setProgress(freshProgress());
    walkFolder(scan.path, scan.generation, scan.token);
}

void AppState::walkFolder(const std::string& path, std::int64_t generation, const ScanCancellation::Ptr& token) {
    const std::int64_t threshold = minFileSizeThreshold(UserDefaults::standard().doubleValue("minFileSizeMB"));
    // A steady clock: a jump of the wall clock must not give a negative duration.
    const auto started = std::chrono::steady_clock::now();
    QPointer<AppState> self(this);
    auto scan = m_services.scanTree;

    runInBackground(
        [self, scan, path, threshold, token, generation] {
            // Reports go through the same queued path as the completion, from this same thread,
            // so the final report is applied before the completion reads its error count.
            DiskScanner::ProgressCallback onProgress = [self, generation](const ScanProgress& report) {
                postToState(self, [report, generation](AppState& state) {
                    if (state.m_scanGeneration == generation && state.m_isScanning) {
                        state.setProgress(report);
                    }
                });
            };
            return scan(path, threshold, *token, onProgress);
        },
        [token, generation, started](AppState& state, std::optional<FileNode::Ptr> tree) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
            state.finishScan(generation, token, tree ? *tree : nullptr, elapsed.count());
        });
}

void AppState::finishScan(std::int64_t generation, const ScanCancellation::Ptr& token, FileNode::Ptr tree,
                          double seconds) {
    if (m_scanGeneration != generation) {
        return;
    }
    setIsScanning(false);
    if (tree) {
        setRootNode(tree);
        setCurrentNode(tree);
        setSelectedNode(tree->children.empty() ? tree : tree->children.front());
        setLastScanDuration(seconds);
        setLastScanErrors(m_progress.unreadableDirs);
        // Folders it could not read make its figures lower bounds, and the notice says so.
        const Count files = Count::grouped(tree->fileCount);
        showToast(tree->holdsUnreadContent ? L10n::format("扫描完成：%@，至少 %@ 个文件", {tree->sizeText(), files})
                                           : L10n::format("扫描完成：%@，%@ 个文件", {tree->sizeText(), files}));
    } else if (token->isCancelled()) {
        showToast(L10n::t("已取消扫描"));
    } else {
        setScanError(L10n::t("无法扫描所选目录，请检查路径或权限。"));
    }
}

void AppState::showToast(const std::string& text) {
    m_toastTimer.stop();
    ToastMessage message{QUuid::createUuid(), text};
    m_toastExpiryID = message.id;
    setToast(std::move(message));
    m_toastTimer.start(m_services.toastDuration);
}

void AppState::enter(const FileNode::Ptr& node) {
    if (!node) {
        return;
    }
    if (node->isDirectory && !node->isPackage) {
        setCurrentNode(node);
    }
    setSelectedNode(node);
}

void AppState::goTo(const FileNode::Ptr& node) {
    if (!node || !node->isDirectory) {
        return;
    }
    setCurrentNode(node);
    setSelectedNode(node);
}

PlaceVerdict AppState::protection(const FileNode::Ptr& node) const {
    if (!node) {
        return {};
    }
    if (node == m_rootNode) {
        return {L10n::t("不能删除正在分析的根目录"), {}};
    }
    return protectionAt(node->path());
}

PlaceVerdict AppState::protectionAt(const std::string& path) const {
    if (auto reason = m_services.protectionReason(path)) {
        return {std::move(reason), {}};
    }
    return m_services.judgePlace ? m_services.judgePlace(path) : PlaceVerdict{};
}

namespace {

// Whether the kernel takes path in one call: then judging it costs little however deep it lies.
bool reachedAtOnce(const std::string& path) {
    return path.size() < static_cast<std::size_t>(PATH_MAX);
}

} // namespace

std::optional<PlaceVerdict> AppState::shownProtection(const FileNode::Ptr& node, std::string path) {
    if (!node || node == m_rootNode) {
        return protection(node);
    }
    if (reachedAtOnce(path)) {
        return protectionAt(path);
    }
    ShownVerdict& shown = m_shownVerdict;
    if (shown.node.lock() != node) {
        shown = {node, std::nullopt, false, false, shown.arrivals};
    } else if (shown.fresh) {
        shown.fresh = false;
        return shown.verdict;
    }
    if (!shown.judging) {
        shown.judging = true;
        std::weak_ptr<FileNode> judged = node;
        // Judged again each time the page is built for it: a mount may have come meanwhile.
        judgeLongPath(std::move(path), this, [this, judged](const PlaceVerdict& verdict) {
            ShownVerdict& now = m_shownVerdict;
            const FileNode::Ptr still = judged.lock();
            if (!still || now.node.lock() != still) {
                return; // another item is shown by now, and judged for itself
            }
            now.judging = false;
            if (now.verdict == verdict) {
                return;
            }
            now.verdict = verdict;
            now.fresh = true;
            ++now.arrivals;
            emit willChange();
            emit changed();
        });
    }
    return shown.verdict;
}

void AppState::judgeThen(const FileNode::Ptr& node, QObject* receiver, std::function<void(const PlaceVerdict&)> done) {
    if (!node || node == m_rootNode) {
        done(protection(node));
        return;
    }
    std::string path = node->path();
    if (reachedAtOnce(path)) {
        done(protectionAt(path));
        return;
    }
    judgeLongPath(std::move(path), receiver, std::move(done));
}

void AppState::judgeLongPath(std::string path, QObject* receiver, std::function<void(const PlaceVerdict&)> done) {
    if (auto reason = m_services.protectionReason(path)) {
        done(PlaceVerdict{std::move(reason), {}});
        return;
    }
    QPointer<QObject> alive(receiver);
    runInBackground(
        [judge = m_services.judgePlace, path = std::move(path)] { return judge ? judge(path) : PlaceVerdict{}; },
        [alive, done = std::move(done)](AppState&, std::optional<PlaceVerdict> verdict) {
            // A judgement that failed refuses nothing here: the deletion judges the item again.
            if (alive) {
                done(verdict.value_or(PlaceVerdict{}));
            }
        });
}

std::optional<std::string> AppState::protectionReason(const FileNode::Ptr& node) const {
    return protection(node).reason;
}

DeletionService::PlaceRefusal AppState::listRefusal() const {
    DeletionService::PlaceJudgement judge = listJudgement();
    if (!judge) {
        return {};
    }
    return [judge = std::move(judge)](const std::string& path) { return judge(path).reason; };
}

DeletionService::PlaceJudgement AppState::listJudgement() const {
    return m_services.listJudgement ? m_services.listJudgement() : DeletionService::PlaceJudgement{};
}

} // namespace qnt
