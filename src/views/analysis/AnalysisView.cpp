/*
 * Builds the analysis page and swaps the welcome view for the explorer and back as the app state
 * changes. The constructor puts the scan-error banner at the top of a margin-less column and
 * creates the scan overlay hidden and outside the layout, then connects refresh to
 * AppState::changed. refresh keeps one of the welcome view or the explorer in the column, building
 * the explorer with buildExplorer when a tree first appears. On each call it passes the scan error
 * count, the current node and the selection to the explorer's parts. The overlay is stretched over
 * the whole page whenever it shows and on every resize.
 */
#include "views/analysis/AnalysisView.h"

#include "views/analysis/AnalysisHeader.h"
#include "views/analysis/ChildrenList.h"
#include "views/analysis/InspectorView.h"
#include "views/analysis/PermissionWarningBanner.h"
#include "views/analysis/ScanErrorBanner.h"
#include "views/analysis/ScanOverlayView.h"
#include "views/analysis/TreemapView.h"
#include "views/controls/Widgets.h"
#include "views/overview/WelcomeView.h"
#include "views/style/Theme.h"

#include <QSplitter>
#include <QVBoxLayout>

namespace qnt {

AnalysisView::AnalysisView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Above both the welcome content and the explorer: a failed scan keeps whatever was shown.
    m_scanError = new ScanErrorBanner(m_state, this);
    m_scanError->setObjectName(QStringLiteral("scanError"));
    layout->addWidget(m_scanError);
    // The overlay is never added to the layout: it floats over the page, so its geometry is set by
    // hand in refresh and resizeEvent.
    m_overlay = new ScanOverlayView(m_state, this);
    m_overlay->setObjectName(QStringLiteral("overlay"));
    m_overlay->hide();
    connect(&m_state, &AppState::changed, this, &AnalysisView::refresh);
    // This first call places the welcome view or the explorer before any change signal arrives.
    refresh();
}

AnalysisView::Explorer AnalysisView::buildExplorer() {
    Explorer explorer;
    explorer.root = new QWidget(this);
    auto* column = new QVBoxLayout(explorer.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new AnalysisHeader(m_state, explorer.root);
    header->setObjectName(QStringLiteral("header"));
    column->addWidget(header);
    explorer.banner = new PermissionWarningBanner(m_state, explorer.root);
    explorer.banner->setObjectName(QStringLiteral("banner"));
    column->addWidget(explorer.banner);

    auto* splitter = new QSplitter(Qt::Horizontal, explorer.root);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);

    auto* left = new QWidget(splitter);
    Widgets::fillBackground(left, Theme::background());
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(14, 0, 14, 14);
    explorer.treemap = new TreemapView(left);
    explorer.treemap->setObjectName(QStringLiteral("treemap"));
    leftLayout->addWidget(explorer.treemap);
    left->setMinimumWidth(460);
    // The treemap only reports picks to the state; what it draws comes back through setInputs in
    // refresh.
    explorer.treemap->onSelect = [this](const FileNode::Ptr& node) { m_state.setSelectedNode(node); };
    explorer.treemap->onEnter = [this](const FileNode::Ptr& node) { m_state.enter(node); };

    auto* side = new QWidget(splitter);
    Widgets::fillBackground(side, Theme::panel());
    side->setMinimumWidth(340);
    side->setMaximumWidth(470);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    auto* children = new ChildrenList(m_state, side);
    children->setObjectName(QStringLiteral("childrenList"));
    sideLayout->addWidget(children, 1);
    sideLayout->addWidget(Widgets::divider(Qt::Horizontal, side));
    auto* inspector = new InspectorView(m_state, side);
    inspector->setObjectName(QStringLiteral("inspector"));
    inspector->setFixedHeight(342);
    sideLayout->addWidget(inspector);

    splitter->addWidget(left);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // These are starting widths only: the side panel stays between 340 and 470, and with stretch
    // factor 0 any extra width goes to the treemap.
    splitter->setSizes({720, 380});
    column->addWidget(splitter, 1);
    return explorer;
}

void AnalysisView::refresh() {
    // Both a root and a current node are needed; if either is missing the welcome page shows.
    const bool hasTree = m_state.rootNode() && m_state.currentNode();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Each branch acts only when the shown page must change, so repeated change signals update the
    // existing page instead of rebuilding it.
    if (!hasTree && !m_welcome) {
        if (m_explorer.root) {
            Widgets::discard(layout, m_explorer.root);
            // Resetting clears all three pointers, so the checks below see no explorer.
            m_explorer = {};
        }
        m_welcome = new WelcomeView(m_state, this);
        m_welcome->setObjectName(QStringLiteral("welcome"));
        Widgets::place(layout, m_welcome);
    } else if (hasTree && !m_explorer.root) {
        if (m_welcome) {
            Widgets::discard(layout, m_welcome);
            m_welcome = nullptr;
        }
        m_explorer = buildExplorer();
        Widgets::place(layout, m_explorer.root);
    }
    if (m_explorer.root) {
        // The banner shows only with at least one unreadable item, but its count is set either
        // way.
        m_explorer.banner->setVisible(m_state.lastScanErrors() >= 1);
        m_explorer.banner->setCount(m_state.lastScanErrors());
        m_explorer.treemap->setInputs(m_state.currentNode(), m_state.selectedNode());
    }
    m_scanError->refresh();
    m_overlay->setVisible(m_state.isScanning());
    // A page built after the overlay would stack above it, so the overlay is raised again each
    // time it shows.
    if (m_overlay->isVisible()) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }
}

void AnalysisView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay is outside the layout, so it follows the page's size only here and in refresh.
    m_overlay->setGeometry(rect());
}

} // namespace qnt
