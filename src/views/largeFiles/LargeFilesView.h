#pragma once

#include "model/LargeFileList.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/largeFiles/LargeFileInfoPopover.h"
#include "views/largeFiles/LargeFileRow.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QVBoxLayout;

namespace qnt {

class AppState;
class EmptyHint;
class IconButton;
class LargeFilesModel;
class SegmentedControl;
class StyledButton;

// The "大文件" page: every file of the scanned tree at or above a chosen size, largest first,
// searched and re-sorted as the user types, ticked and moved to the Trash in one batch, or
// acted on one by one (explain, reveal, copy the path, locate in the analysis, trash, delete
// permanently when that is switched on). It reads the state's tree only: the files are collected
// on a background thread under the state's tree guard, and only the newest collection is shown.
// Every deletion goes through the state. Its settings (threshold, search, order, ticks) start
// afresh each time the page is made.
class LargeFilesView : public QWidget {
    Q_OBJECT
public:
    using SortMode = LargeFileList::SortMode;
    // The threshold choices, in decimal megabytes ("1 GB" is 1000).
    static constexpr std::array<double, 5> thresholds{50, 100, 250, 500, 1000};

    explicit LargeFilesView(AppState& state, QWidget* parent = nullptr);

    // Collects the files of the current tree at or above the threshold in the background (a
    // newer call supersedes an older one, whose result is dropped); without a tree, empties the
    // list. Never touches the ticks.
    void refresh();

    [[nodiscard]] double minSizeMB() const { return m_minSizeMB; }
    // The threshold picker's choice: the value changes and the files are collected again.
    void setMinSizeMB(double megabytes);
    [[nodiscard]] SortMode sortMode() const;
    // The sort menu's choice: the list re-sorts at once, nothing is collected.
    void setSortMode(SortMode mode);
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] LargeFilesModel* model() const { return m_model; }
    // What a row's buttons and menus do for its file.
    [[nodiscard]] LargeFileRow::Actions rowActions(const FileNode::Ptr& node);
    // The translated title of an order.
    [[nodiscard]] static QString sortTitle(SortMode mode);

    // Parts of the page, for tests; null while not shown.
    [[nodiscard]] SegmentedControl* thresholdPicker() const { return m_picker; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] QAbstractButton* clearSearchButton() const;
    [[nodiscard]] QToolButton* sortButton() const { return m_sortButton; }
    [[nodiscard]] IconButton* refreshButton() const { return m_refreshButton; }
    [[nodiscard]] QWidget* emptyState() const { return m_emptyState; }
    [[nodiscard]] StyledButton* scanHomeButton() const { return m_scanHome; }
    [[nodiscard]] StyledButton* chooseFolderButton() const { return m_chooseFolder; }
    [[nodiscard]] QLabel* countLabel() const { return m_countLabel; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_sizeLabel; }
    [[nodiscard]] QLabel* thresholdLabel() const { return m_thresholdLabel; }
    [[nodiscard]] QToolButton* selectAllButton() const { return m_selectAll; }
    [[nodiscard]] QWidget* spinner() const { return m_spinner; }
    [[nodiscard]] QToolButton* analysisButton() const { return m_analysisButton; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] EmptyHint* listHint() const { return m_listHint; }
    [[nodiscard]] QString listHintTitle() const { return m_listHintTitle; }
    [[nodiscard]] QWidget* selectionBar() const { return m_selectionBar; }
    [[nodiscard]] QLabel* selectionLabel() const { return m_selectionLabel; }
    [[nodiscard]] StyledButton* batchTrashButton() const { return m_batchTrash; }
    [[nodiscard]] QMessageBox* trashAlert() const { return m_trashAlert; }
    [[nodiscard]] PermanentDeleteSheet* permanentSheet() const { return m_permanentSheet; }
    [[nodiscard]] QMessageBox* batchDialog() const { return m_batchDialog; }
    [[nodiscard]] LargeFileInfoPopover* infoPopover() const { return m_popover; }
    [[nodiscard]] const FileNode::Ptr& pendingNode() const { return m_pendingNode; }
    [[nodiscard]] const FileNode::Ptr& permanentNode() const { return m_permanentNode; }

private:
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildTreeBody();
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildSelectionBar(QWidget* parent);
    void showBody();
    void updateSummary();
    void updateListArea();
    void updateSelectionBar();
    void onRootChanged();
    void applyCollection(std::int64_t token, std::shared_ptr<const LargeFileList> files);
    void showInfo(const QModelIndex& index, const QRect& button);
    void showActionsMenu(const QModelIndex& index, const QRect& button);
    void showContextMenu(const QPoint& pos);
    void confirmTrash(const FileNode::Ptr& node);
    void confirmPermanent(const FileNode::Ptr& node);
    void confirmBatch();
    // Re-collects once a deletion started here finishes, if the page is still there.
    [[nodiscard]] std::function<void()> refreshWhenDone();

    AppState& m_state;
    LargeFilesModel* m_model = nullptr;
    double m_minSizeMB = 100;
    bool m_isLoading = false;
    std::int64_t m_generation = 0;
    const FileNode* m_shownRoot = nullptr;
    FileNode::Ptr m_pendingNode;
    FileNode::Ptr m_permanentNode;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;
    SegmentedControl* m_picker = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QToolButton* m_sortButton = nullptr;
    IconButton* m_refreshButton = nullptr;
    QWidget* m_emptyState = nullptr;
    StyledButton* m_scanHome = nullptr;
    StyledButton* m_chooseFolder = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_thresholdLabel = nullptr;
    QToolButton* m_selectAll = nullptr;
    QWidget* m_spinner = nullptr;
    QToolButton* m_analysisButton = nullptr;
    QVBoxLayout* m_listArea = nullptr;
    QListView* m_list = nullptr;
    EmptyHint* m_listHint = nullptr;
    QString m_listHintTitle;
    QWidget* m_selectionDivider = nullptr;
    QWidget* m_selectionBar = nullptr;
    QLabel* m_selectionLabel = nullptr;
    StyledButton* m_batchTrash = nullptr;
    QPointer<QMessageBox> m_trashAlert;
    QPointer<PermanentDeleteSheet> m_permanentSheet;
    QPointer<QMessageBox> m_batchDialog;
    QPointer<LargeFileInfoPopover> m_popover;
};

} // namespace qnt
