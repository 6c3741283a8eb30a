#pragma once

#include "app/AppState.h"
#include "engine/ScanCancellation.h"
#include "model/LargeFileList.h"
#include "views/largeFiles/LargeFileRow.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QListView;
class QToolButton;
class QVBoxLayout;

namespace qnt {

class AppState;
class EmptyHint;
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
    ~LargeFilesView() override;

    // Collects the files of the current tree at or above the threshold in the background (a
    // newer call supersedes an older one, whose result is dropped); without a tree, empties the
    // list. Never touches the ticks.
    void refresh();

    // The threshold picker's choice: the value changes and the files are collected again.
    void setMinSizeMB(double megabytes);
    // The sort menu's choice: the list re-sorts at once, nothing is collected.
    void setSortMode(SortMode mode);
    // What a row's buttons and menus do for its file.
    [[nodiscard]] LargeFileRow::Actions rowActions(const FileNode::Ptr& node);
    // The translated title of an order.
    [[nodiscard]] static QString sortTitle(SortMode mode);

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
    // Does then unless the deletion would refuse the file now; the alert then says why.
    void unlessRefused(const FileNode::Ptr& node, std::function<void()> then);
    void confirmTrash(const FileNode::Ptr& node);
    void confirmPermanent(const FileNode::Ptr& node);
    void confirmBatch();
    // Unticks what a deletion started here deleted, once it finishes, if the page is still there.
    [[nodiscard]] AppState::DeletionCompletion untickWhenDone();

    // The parts of the body below the header, made again whenever a tree comes or goes; null in
    // the body without a tree, which needs none of them.
    struct BodyParts {
        QLabel* countLabel = nullptr;
        QLabel* sizeLabel = nullptr;
        QLabel* thresholdLabel = nullptr;
        QToolButton* selectAll = nullptr;
        QWidget* spinner = nullptr;
        QVBoxLayout* listArea = nullptr;
        QListView* list = nullptr;
        EmptyHint* listHint = nullptr;
        QString listHintTitle;
        QWidget* selectionDivider = nullptr;
        QWidget* selectionBar = nullptr;
        QLabel* selectionLabel = nullptr;
        StyledButton* batchTrash = nullptr;
    };

    AppState& m_state;
    LargeFilesModel* m_model = nullptr;
    double m_minSizeMB = 100;
    bool m_isLoading = false;
    // A deletion of the ticked files started here runs: its completion unticks what went and looks
    // at the ticks again, so its end need not.
    bool m_batchDeleting = false;
    // A row's confirmation waiting for its file's place to be judged, or open: a second click
    // meanwhile would open a second one over it.
    bool m_judging = false;
    QPointer<QWidget> m_confirmation;
    std::int64_t m_generation = 0;
    // The newest collection's token: cancelled once nothing will show what it collects.
    ScanCancellation::Ptr m_collection;
    const FileNode* m_shownRoot = nullptr;

    QVBoxLayout* m_layout = nullptr;
    SegmentedControl* m_picker = nullptr;
    QToolButton* m_sortButton = nullptr;
    QWidget* m_body = nullptr;
    BodyParts m_parts;
};

} // namespace qnt
