#pragma once

#include "engine/DuplicateFinder.h"
#include "model/DuplicateResults.h"
#include "views/controls/PermanentDeleteSheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QProgressBar;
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
    // The size picker's choice (decimal megabytes); the next search uses it.
    void setMinSizeMB(double megabytes);

private:
    // Hands the ticked copies to the state's deletion, but not those of a group whose copies are
    // no longer as found (they are said in the deletion's summary); once it is done, the copies
    // it deleted leave their groups.
    void deleteSelected(bool permanent);
    // The rule menu's choice.
    void chooseStrategy(KeepStrategy strategy);
    void selectAllCopies();
    void selectNone();
    // A card's tick box.
    void toggle(const std::string& path);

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
    // "10 MB": the choice in whole megabytes (a literal label, not translated).
    [[nodiscard]] static QString minSizeText(double megabytes);

    // Shows the content area for the results' state (rebuilt only when it changes) and brings the
    // header and every shown part up to date.
    void refresh();
    void updateHeader();
    void updateTreeFiles();
    void updateProgress();
    void updateSelection();
    void updateFooterActions();
    void updateRuleMenu();
    void onRootChanged();
    void followTree();
    void applyProgress(std::int64_t token, const DuplicateProgress& progress);
    void finishScan(std::int64_t token, bool cancelled, std::vector<ListedDuplicateGroup> groups);
    // The other names in the tree of each file handed to a deletion, by the path handed over.
    using OtherNames = std::unordered_map<std::string, std::vector<std::string>>;
    void finishDeletion(const std::set<std::string>& deleted, const OtherNames& otherNames);
    void confirmTrash();
    void confirmPermanent();
    void closeConfirmations();

    // The parts of the content area that are brought up to date, made again with it whenever
    // the content it shows changes; null where the content shown has no such part.
    struct ContentParts {
        QLabel* minSizeChip = nullptr;
        QLabel* treeFilesChip = nullptr;
        QLabel* phase = nullptr;
        ElidedLabel* currentPath = nullptr;
        QLabel* processed = nullptr;
        QLabel* bytesRead = nullptr;
        QProgressBar* progressBar = nullptr;
        QLabel* groupCount = nullptr;
        QLabel* wasted = nullptr;
        QLabel* selectedCount = nullptr;
        QToolButton* ruleButton = nullptr;
        QLabel* footerSelection = nullptr;
        QLabel* footerRule = nullptr;
        QWidget* footerActions = nullptr;
        StyledButton* trash = nullptr;
        StyledButton* permanent = nullptr;
        QWidget* deletingSpinner = nullptr;
    };

    AppState& m_state;
    DuplicateResults m_results;
    Finder m_finder;
    ScanCancellation::Ptr m_cancellation;
    // The tree the results belong to.
    FileNode::Ptr m_shownRoot;
    DuplicateGroupsModel* m_model = nullptr;
    Content m_shownContent = Content::noTree;

    QVBoxLayout* m_layout = nullptr;
    SegmentedControl* m_picker = nullptr;
    StyledButton* m_startButton = nullptr;
    StyledButton* m_cancelButton = nullptr;
    QWidget* m_content = nullptr;
    ContentParts m_parts;
    QPointer<QMessageBox> m_trashAlert;
    QPointer<PermanentDeleteSheet> m_permanentSheet;
};

} // namespace qnt
