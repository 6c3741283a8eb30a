#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSplitter;

namespace qnt {

class ChildrenList;
class IconButton;
class InspectorView;
class ScanOverlayView;
class TreemapView;
class WelcomeView;

// The toolbar of the analysis page: back, the breadcrumb of the current directory, its item
// count and size, and the choose-folder, rescan and reveal actions. Updated in place.
class AnalysisHeader : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisHeader(AppState& state, QWidget* parent = nullptr);

    // The breadcrumb text of a node: "个人文件夹" for the real home folder, "整块磁盘" for "/",
    // else its display name.
    [[nodiscard]] static QString label(const FileNode& node);

    [[nodiscard]] IconButton* backButton() const { return m_back; }
    [[nodiscard]] const std::vector<QAbstractButton*>& crumbButtons() const { return m_crumbButtons; }
    [[nodiscard]] QLabel* countsLabel() const { return m_counts; }
    [[nodiscard]] IconButton* rescanButton() const { return m_rescan; }

private:
    void refresh();
    void rebuildCrumbs(const std::vector<FileNode::Ptr>& crumbs);
    AppState& m_state;
    IconButton* m_back = nullptr;
    QScrollArea* m_crumbArea = nullptr;
    QWidget* m_crumbRow = nullptr;
    QHBoxLayout* m_crumbLayout = nullptr;
    std::vector<QAbstractButton*> m_crumbButtons;
    std::vector<const FileNode*> m_shownCrumbs;
    QLabel* m_counts = nullptr;
    IconButton* m_rescan = nullptr;
};

// The warning shown under the header when the last scan skipped unreadable directories.
class PermissionWarningBanner : public QWidget {
    Q_OBJECT
public:
    explicit PermissionWarningBanner(AppState& state, QWidget* parent = nullptr);
    void setCount(std::int64_t count);
    [[nodiscard]] QLabel* messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message = nullptr;
};

// The analysis destination: the welcome page while there is no scan tree; once there is one,
// the header, the permission banner and the treemap beside the side panel (children list over
// the inspector); the scan overlay laid over either while a scan runs.
class AnalysisView : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisView(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] WelcomeView* welcome() const { return m_welcome; }
    [[nodiscard]] ScanOverlayView* overlay() const { return m_overlay; }
    // The explorer (header, banner, split), or null while the welcome page shows.
    [[nodiscard]] QWidget* treeView() const { return m_tree; }
    [[nodiscard]] AnalysisHeader* header() const { return m_header; }
    [[nodiscard]] PermissionWarningBanner* banner() const { return m_banner; }
    [[nodiscard]] TreemapView* treemap() const { return m_treemap; }
    [[nodiscard]] ChildrenList* childrenList() const { return m_children; }
    [[nodiscard]] InspectorView* inspector() const { return m_inspector; }
    [[nodiscard]] QSplitter* splitter() const { return m_splitter; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* buildExplorer();
    AppState& m_state;
    WelcomeView* m_welcome = nullptr;
    QWidget* m_tree = nullptr;
    ScanOverlayView* m_overlay = nullptr;
    AnalysisHeader* m_header = nullptr;
    PermissionWarningBanner* m_banner = nullptr;
    TreemapView* m_treemap = nullptr;
    ChildrenList* m_children = nullptr;
    InspectorView* m_inspector = nullptr;
    QSplitter* m_splitter = nullptr;
};

} // namespace qnt
