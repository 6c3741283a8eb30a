#pragma once

#include "app/AppState.h"

#include <QWidget>

class QSplitter;

namespace qnt {

class AnalysisHeader;
class ChildrenList;
class InspectorView;
class PermissionWarningBanner;
class ScanOverlayView;
class TreemapView;
class WelcomeView;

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
