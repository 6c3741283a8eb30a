#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "app/MainThreadHandover.h"
#include "l10n/Formatters.h"
#include "platform/FileIdentity.h"
#include "services/DeletionService.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/SelectionSummary.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace qnt {

namespace {

QColor riskColor(SelectionRisk risk) {
    return risk == SelectionRisk::warning ? Theme::warning() : Theme::positive();
}

// What the deletion would say of each copy where it lies, as the groups keep it.
DuplicateResults::PlaceRefusal copyRefusal(DeletionService::PlaceJudgement judge) {
    if (!judge) {
        return {};
    }
    return [judge = std::move(judge)](const std::string& path) {
        PlaceVerdict verdict = judge(path);
        return ListedDuplicateGroup::Refusal{std::move(verdict.reason).value_or(std::string()), verdict.inTrash};
    };
}

} // namespace

DuplicatesView::DuplicatesView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_finder(DuplicateFinder::find), m_shownRoot(state.rootNode()) {
    Widgets::fillBackground(this, Theme::background());
    m_model = new DuplicateGroupsModel(m_results, this);
    m_model->setObjectName(QStringLiteral("model"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(buildHeader());
    m_layout->addWidget(Widgets::divider(Qt::Horizontal, this));

    connect(&m_state, &AppState::rootNodeChanged, this, &DuplicatesView::onRootChanged);
    connect(&m_state, &AppState::treeChanged, this, &DuplicatesView::followTree);
    connect(&m_state, &AppState::isDeletingChanged, this, &DuplicatesView::updateFooterActions);
    // The permanent-delete setting is read afresh whenever the state announces a change.
    connect(&m_state, &AppState::changed, this, &DuplicatesView::updateFooterActions);
    refresh();
}

DuplicatesView::~DuplicatesView() {
    if (m_cancellation) {
        m_cancellation->cancel();
    }
}

void DuplicatesView::setFinder(Finder finder) {
    m_finder = std::move(finder);
}

// Search

void DuplicatesView::startScan() {
    const FileNode::Ptr root = m_state.rootNode();
    if (!root) {
        return;
    }
    // A search still running is superseded: its result would be dropped, so it may stop now.
    cancelScan();
    const std::int64_t token = m_results.beginSearch();
    m_cancellation = std::make_shared<ScanCancellation>();
    m_model->reload();
    refresh();

    const std::int64_t minBytes = m_results.minimumBytes();
    QPointer<DuplicatesView> self(this);
    std::shared_ptr<AppState::TreeGuard> guard = m_state.treeGuard();
    ScanCancellation::Ptr cancellation = m_cancellation;
    // The page may be gone by the time the reports and the result arrive.
    runForReceiver(
        this,
        [self, root, guard, cancellation, minBytes, token, finder = m_finder,
         refusal = copyRefusal(m_state.listJudgement())]() -> std::vector<ListedDuplicateGroup> {
            const auto report = [self, token](const DuplicateProgress& progress) {
                deliverTo(self, [token, progress](DuplicatesView& page) { page.applyProgress(token, progress); });
            };
            return DuplicateResults::listed(finder(root, minBytes, *cancellation, report, guard.get()), guard.get(),
                                            refusal);
        },
        // Out of memory: the search ends with nothing rather than spinning forever.
        [](const std::exception*) { return std::vector<ListedDuplicateGroup>{}; },
        [token, cancellation](DuplicatesView& page, std::vector<ListedDuplicateGroup> groups) {
            page.finishScan(token, cancellation->isCancelled(), std::move(groups));
        });
}

void DuplicatesView::cancelScan() {
    if (m_cancellation) {
        m_cancellation->cancel();
    }
}

void DuplicatesView::applyProgress(std::int64_t token, const DuplicateProgress& progress) {
    if (m_results.applyProgress(token, progress)) {
        updateProgress();
    }
}

void DuplicatesView::finishScan(std::int64_t token, bool cancelled, std::vector<ListedDuplicateGroup> groups) {
    if (!m_results.finishSearch(token, cancelled, std::move(groups))) {
        return;
    }
    m_model->reload();
    refresh();
}

void DuplicatesView::followTree() {
    // A deletion from any page may have taken files of the groups, or changed what deleting
    // another name of theirs frees; the groups show the tree as it is now.
    if (m_state.rootNode() != m_shownRoot || m_results.groups().empty()) {
        updateTreeFiles();
        return;
    }
    m_results.followTree();
    m_model->reload();
    refresh();
}

void DuplicatesView::onRootChanged() {
    if (m_state.rootNode() == m_shownRoot) {
        return;
    }
    m_shownRoot = m_state.rootNode();
    // The groups belong to the tree that went away, and so would the result of a search still
    // running: both are dropped, and the search is told to stop.
    cancelScan();
    m_results.treeReplaced();
    closeConfirmations();
    m_model->reload();
    refresh();
}

// Choices

void DuplicatesView::setMinSizeMB(double megabytes) {
    m_results.setMinSizeMB(megabytes);
    if (m_picker) {
        m_picker->setSelectedIndex(SegmentedControl::indexOf(
            std::vector<double>(DuplicateResults::sizeChoices.begin(), DuplicateResults::sizeChoices.end()),
            megabytes));
    }
    if (m_parts.minSizeChip) {
        m_parts.minSizeChip->setText(minSizeText(megabytes));
    }
}

void DuplicatesView::chooseStrategy(KeepStrategy strategy) {
    m_results.chooseStrategy(strategy);
    updateRuleMenu();
    m_model->ticksChanged();
    updateSelection();
}

void DuplicatesView::selectAllCopies() {
    m_results.selectAllCopies();
    m_model->ticksChanged();
    updateSelection();
}

void DuplicatesView::selectNone() {
    m_results.selectNone();
    m_model->ticksChanged();
    updateSelection();
}

void DuplicatesView::toggle(const std::string& path) {
    m_results.toggle(path);
    m_model->ticksChanged();
    updateSelection();
}

// Deletion

void DuplicatesView::deleteSelected(bool permanent) {
    DuplicateResults::DeletionPlan plan = m_results.planDeletion();
    // Asked before the deletion: once a name is detached, the tree no longer tells its file's others.
    OtherNames otherNames;
    for (const auto& copy : plan.copies) {
        if (copy.ticked) {
            if (auto names = copy.node->otherNamesInTree(); !names.empty()) {
                otherNames.emplace(copy.node->path(), std::move(names));
            }
        }
    }
    QPointer<DuplicatesView> self(this);
    m_state.deleteDuplicatePlan(std::move(plan), permanent, [self, otherNames](const std::set<std::string>& deleted) {
        if (DuplicatesView* page = self.data()) {
            page->finishDeletion(deleted, otherNames);
        }
    });
}

void DuplicatesView::finishDeletion(const std::set<std::string>& deleted, const OtherNames& otherNames) {
    // Only what is gone leaves the groups: a copy that could not be deleted stays listed and
    // ticked, so the counts keep matching the files on disk. A deleted name whose file another
    // name in the tree still shows is replaced by that name.
    std::unordered_map<std::string, DuplicateResults::Successor> successors;
    const DuplicateResults::PlaceRefusal refusal = copyRefusal(m_state.listJudgement());
    const auto succeed = [&](const std::string& path, const FileNode::Ptr& node, const std::string& name) {
        if (!node || node->isDirectory) {
            return false;
        }
        successors.emplace(path,
                           DuplicateResults::Successor{node, name, FileStamp::atPath(name),
                                                       refusal ? refusal(name) : ListedDuplicateGroup::Refusal{}});
        return true;
    };
    for (const auto& path : deleted) {
        const auto names = otherNames.find(path);
        bool succeeded = false;
        for (std::size_t i = 0; names != otherNames.end() && i < names->second.size() && !succeeded; ++i) {
            succeeded = succeed(path, m_state.findNode(names->second[i]), names->second[i]);
        }
        // A copy moved into a Trash the tree reaches is still a copy there, as a new search finds it.
        for (const FileNode::Ptr& node : succeeded ? std::vector<FileNode::Ptr>{} : m_state.trashedInTree(path)) {
            if (succeed(path, node, node->path())) {
                break;
            }
        }
    }
    m_results.removePaths(PathSet(deleted.begin(), deleted.end()), successors);
    m_model->reload();
    refresh();
}

void DuplicatesView::confirmTrash() {
    // What emptying the Trash then frees, as the notice after the move says it: a name of the file
    // already in the Trash goes with these, unlike the footer's figure of a deletion for good. Kept
    // up to date tick by tick, with each copy judged where it lies as the search listed it, so the
    // alert opens at once whatever is ticked.
    const Count files = Count::plain(static_cast<std::int64_t>(m_results.selectedFileCount()));
    const std::string bytes = formattedBytesShort(m_results.selectedTrashBytes());
    std::string message = L10n::format("共 %@ 个文件，%@。可以从废纸篓恢复。", {files, bytes});
    // Restoring is then the only way back to such a group's content, and emptying the Trash ends it.
    if (const std::size_t lost = m_results.groupsLeftOnlyInTrash(); lost > 0) {
        message += "\n\n" + L10n::format("其中 %@ 组在废纸篓之外不再留有副本，清空废纸篓后将一份不剩。",
                                         {Count::plain(static_cast<std::int64_t>(lost))});
    }
    // A child of the page: it counts this page's ticks and goes away with them.
    m_trashAlert = Widgets::openTrashAlert(qs(L10n::t("把选中的副本移到废纸篓？")), qs(message), this, this,
                                           [this] { deleteSelected(false); });
    m_trashAlert->setObjectName(QStringLiteral("trashAlert"));
}

void DuplicatesView::confirmPermanent() {
    std::vector<PermanentDeleteItem> items;
    for (const auto& file : m_results.selectedFiles()) {
        if (file.refused) {
            continue; // what the deletion refuses is not promised; its summary says why
        }
        PermanentDeleteItem item;
        item.name = file.node->name;
        item.path = file.path;
        item.size = file.freed;
        items.push_back(std::move(item));
    }
    // A child of the page: it lists this page's ticks and goes away with them.
    auto* sheet = new PermanentDeleteSheet(
        qs(L10n::t("永久删除选中的重复副本")), std::move(items), [this] { deleteSelected(true); }, this);
    sheet->setObjectName(QStringLiteral("permanentSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_permanentSheet = sheet;
    sheet->open();
}

void DuplicatesView::closeConfirmations() {
    if (m_trashAlert) {
        m_trashAlert->reject();
    }
    if (m_permanentSheet) {
        m_permanentSheet->reject();
    }
}

// Updating

void DuplicatesView::refresh() {
    const Content content = m_results.content(m_state.rootNode() != nullptr);
    if (!m_content || content != m_shownContent) {
        m_parts = {};
        Widgets::discard(m_layout, m_content);
        m_shownContent = content;
        m_content = buildContent(content);
        m_layout->addWidget(m_content, 1);
        m_content->show();
    }
    updateHeader();
    updateTreeFiles();
    updateProgress();
    updateRuleMenu();
    updateSelection();
    updateFooterActions();
}

void DuplicatesView::updateHeader() {
    const bool searching = m_results.isSearching();
    m_picker->setEnabled(!searching);
    m_cancelButton->setVisible(searching);
    m_startButton->setVisible(!searching);
    m_startButton->setText(qs(m_results.hasScanned() ? L10n::t("重新查找") : L10n::t("开始查找")));
    m_startButton->updateGeometry();
}

// The files the search would look through: those of the tree as it is now, a lower bound where
// the scan could not read every folder.
void DuplicatesView::updateTreeFiles() {
    if (!m_parts.treeFilesChip) {
        return;
    }
    const FileNode::Ptr& root = m_state.rootNode();
    m_parts.treeFilesChip->setText(qs(root ? root->countText(root->fileCount) : formattedCount(0)));
}

void DuplicatesView::updateProgress() {
    if (!m_parts.phase) {
        return;
    }
    const DuplicateProgress& p = m_results.progress();
    m_parts.phase->setText(qs(p.phase == DuplicateProgress::Phase::collecting ? L10n::t("正在收集候选文件…")
                                                                              : L10n::t("正在比较文件内容…")));
    m_parts.currentPath->setText(oneLine(p.currentPath));
    m_parts.processed->setText(qs(formattedCount(p.processed) + " / " + formattedCount(p.total)));
    m_parts.bytesRead->setText(qs(formattedBytesShort(p.bytesRead)));
    const double fraction =
        p.total >= 1 ? std::clamp(static_cast<double>(p.processed) / static_cast<double>(p.total), 0.0, 1.0) : 0.0;
    m_parts.progressBar->setValue(int(std::lround(fraction * 1000)));
}

void DuplicatesView::updateRuleMenu() {
    if (!m_parts.ruleButton) {
        return;
    }
    const KeepStrategy current = m_results.keepStrategy();
    m_parts.ruleButton->setText(qs(L10n::format("保留规则：%@", {KeepStrategies::title(current)})));
    m_parts.ruleButton->setMinimumWidth(m_parts.ruleButton->minimumSizeHint().width());
    m_parts.ruleButton->setMaximumWidth(m_parts.ruleButton->sizeHint().width());
    for (QAction* action : m_parts.ruleButton->menu()->actions()) {
        const bool isCurrent = action->data().toString().toStdString() == KeepStrategies::rawValue(current);
        action->setIcon(isCurrent ? Symbols::icon("checkmark", 10.5, Theme::label()) : QIcon());
    }
    m_parts.footerRule->setText(qs(L10n::format("当前保留规则：%@", {KeepStrategies::title(current)})));
}

void DuplicatesView::updateSelection() {
    if (!m_parts.groupCount) {
        return;
    }
    m_parts.groupCount->setText(qs(L10n::format("%@ 组重复", {Count::plain(m_results.groups().size())})));
    m_parts.wasted->setText(qs(L10n::format("可释放 %@", {formattedBytesShort(m_results.totalWasted())})));
    m_parts.selectedCount->setText(qs(L10n::format("已选 %@ 个", {Count::plain(m_results.selectedPaths().size())})));
    m_parts.footerSelection->setText(SelectionSummary::files(m_results.selectedFileCount(), m_results.selectedBytes()));
    m_parts.trash->setButtonStyle(PrimaryButtonStyle{riskColor(m_results.risk()), true});
    updateFooterActions();
}

void DuplicatesView::updateFooterActions() {
    if (!m_parts.footerActions) {
        return;
    }
    const bool deleting = m_state.isDeleting();
    const bool nothingTicked = m_results.selectedPaths().empty();
    m_parts.deletingSpinner->setVisible(deleting);
    m_parts.trash->setVisible(!deleting);
    m_parts.trash->setEnabled(!nothingTicked);
    m_parts.permanent->setVisible(!deleting && m_state.permanentDeleteEnabled());
    m_parts.permanent->setEnabled(!nothingTicked);
}

} // namespace qnt
