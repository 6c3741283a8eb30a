#pragma once

#include "engine/DuplicateFinder.h"
#include "model/DuplicateResults.h"
#include "views/controls/PermanentDeleteSheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qnt {

class AppState;
class DuplicateGroupsModel;
class ElidedLabel;
class SegmentedControl;
class StyledButton;

// The "重复文件" page: searches the files of the scanned tree for identical content in the
// background (with progress and cancel), shows the groups as cards, ticks every copy but the one
// the keep rule keeps, and moves the ticked copies to the Trash, or deletes them permanently when
// that is switched on, always through the shared state. It reads nothing from disk itself and
// never rescans the tree. Its settings, results and ticks start afresh each time it is made.
class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    using Content = DuplicateResults::Content;
    // The search: DuplicateFinder::find, or a stand-in in tests. Runs on a pool thread.
    using Finder = std::function<std::vector<DuplicateGroup>(
        const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& cancellation,
        const DuplicateFinder::ProgressCallback& progress, DuplicateFinder::TreeGuard* treeGuard)>;

    explicit DuplicatesView(AppState& state, QWidget* parent = nullptr);
    // A search still running can never be shown once the page is gone: it is cancelled.
    ~DuplicatesView() override;

    void setFinder(Finder finder);

    // Searches the current tree with the chosen minimum size (nothing without a tree); a search
    // already running is superseded, its result dropped.
    void startScan();
    // Asks the running search to stop; the page shows its end when the search returns.
    void cancelScan();
    // Hands the ticked copies to the state's deletion; once it is done, the paths handed over
    // leave their groups.
    void deleteSelected(bool permanent);
    // The size picker's choice (decimal megabytes); the next search uses it.
    void setMinSizeMB(double megabytes);
    // The rule menu's choice.
    void chooseStrategy(KeepStrategy strategy);
    void selectAllCopies();
    void selectNone();
    // A card's tick box.
    void toggle(const std::string& path);

    [[nodiscard]] const DuplicateResults& results() const { return m_results; }
    [[nodiscard]] Content shownContent() const { return m_shownContent; }
    [[nodiscard]] DuplicateGroupsModel* model() const { return m_model; }

    // Parts of the page, for tests; null while not shown.
    [[nodiscard]] SegmentedControl* sizePicker() const { return m_picker; }
    [[nodiscard]] StyledButton* startButton() const { return m_startButton; }
    [[nodiscard]] StyledButton* cancelButton() const { return m_cancelButton; }
    [[nodiscard]] StyledButton* scanHomeButton() const { return m_scanHome; }
    [[nodiscard]] StyledButton* chooseFolderButton() const { return m_chooseFolder; }
    [[nodiscard]] StyledButton* introStartButton() const { return m_introStart; }
    [[nodiscard]] QStringList chipValues() const;
    [[nodiscard]] QLabel* phaseLabel() const { return m_phase; }
    [[nodiscard]] ElidedLabel* currentPathLabel() const { return m_currentPath; }
    [[nodiscard]] QLabel* processedLabel() const { return m_processed; }
    [[nodiscard]] QLabel* bytesReadLabel() const { return m_bytesRead; }
    [[nodiscard]] QProgressBar* progressBar() const { return m_progressBar; }
    [[nodiscard]] QPushButton* cancelSearchButton() const { return m_cancelSearch; }
    [[nodiscard]] QLabel* groupCountLabel() const { return m_groupCount; }
    [[nodiscard]] QLabel* wastedLabel() const { return m_wasted; }
    [[nodiscard]] QLabel* selectedCountLabel() const { return m_selectedCount; }
    [[nodiscard]] QToolButton* ruleButton() const { return m_ruleButton; }
    [[nodiscard]] QToolButton* selectAllButton() const { return m_selectAll; }
    [[nodiscard]] QToolButton* selectNoneButton() const { return m_selectNone; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] QLabel* footerSelectionLabel() const { return m_footerSelection; }
    [[nodiscard]] QLabel* footerRuleLabel() const { return m_footerRule; }
    [[nodiscard]] StyledButton* trashButton() const { return m_trash; }
    [[nodiscard]] StyledButton* permanentButton() const { return m_permanent; }
    [[nodiscard]] QMessageBox* trashAlert() const { return m_trashAlert; }
    [[nodiscard]] PermanentDeleteSheet* permanentSheet() const { return m_permanentSheet; }

private:
    QWidget* buildHeader();
    QWidget* buildContent(Content content);
    QWidget* buildEmptyScanState();
    QWidget* buildIntroState();
    QWidget* buildScanningState();
    QWidget* buildResults();
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildFooter(QWidget* parent);
    QWidget* infoChip(const std::string& icon, const char* title, const QString& value, QLabel** valueLabel,
                      QWidget* parent);
    QWidget* stat(QLabel** value, const char* label, QWidget* parent);
    void clearContentParts();
    // "10 MB": the choice in whole megabytes (a literal label, not translated).
    [[nodiscard]] static QString minSizeText(double megabytes);

    // Shows the content area for the results' state (rebuilt only when it changes) and brings the
    // header and every shown part up to date.
    void refresh();
    void updateHeader();
    void updateProgress();
    void updateSelection();
    void updateFooterActions();
    void updateRuleMenu();
    void onRootChanged();
    void applyProgress(std::int64_t token, const DuplicateProgress& progress);
    void finishScan(std::int64_t token, bool cancelled, std::vector<ListedDuplicateGroup> groups);
    void finishDeletion(const PathSet& requested);
    void confirmTrash();
    void confirmPermanent();
    void closeConfirmations();

    AppState& m_state;
    DuplicateResults m_results;
    Finder m_finder;
    ScanCancellation::Ptr m_cancellation;
    // The tree the results belong to.
    FileNode::Ptr m_shownRoot;
    DuplicateGroupsModel* m_model = nullptr;
    Content m_shownContent = Content::noTree;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    SegmentedControl* m_picker = nullptr;
    StyledButton* m_startButton = nullptr;
    StyledButton* m_cancelButton = nullptr;
    StyledButton* m_scanHome = nullptr;
    StyledButton* m_chooseFolder = nullptr;
    StyledButton* m_introStart = nullptr;
    std::vector<QLabel*> m_chipValues;
    QLabel* m_minSizeChip = nullptr;
    QLabel* m_phase = nullptr;
    ElidedLabel* m_currentPath = nullptr;
    QLabel* m_processed = nullptr;
    QLabel* m_bytesRead = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancelSearch = nullptr;
    QLabel* m_groupCount = nullptr;
    QLabel* m_wasted = nullptr;
    QLabel* m_selectedCount = nullptr;
    QToolButton* m_ruleButton = nullptr;
    QToolButton* m_selectAll = nullptr;
    QToolButton* m_selectNone = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_footerSelection = nullptr;
    QLabel* m_footerRule = nullptr;
    QWidget* m_footerActions = nullptr;
    StyledButton* m_trash = nullptr;
    StyledButton* m_permanent = nullptr;
    QWidget* m_deletingSpinner = nullptr;
    QPointer<QMessageBox> m_trashAlert;
    QPointer<PermanentDeleteSheet> m_permanentSheet;
};

} // namespace qnt
