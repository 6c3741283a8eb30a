#include "views/analysis/AnalysisView.h"

#include "views/analysis/AnalysisHeader.h"
#include "views/analysis/ChildrenList.h"
#include "views/analysis/InspectorView.h"
#include "views/analysis/PermissionWarningBanner.h"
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
    m_overlay = new ScanOverlayView(m_state, this);
    m_overlay->hide();
    connect(&m_state, &AppState::changed, this, &AnalysisView::refresh);
    refresh();
}

QWidget* AnalysisView::buildExplorer() {
    auto* explorer = new QWidget(this);
    auto* column = new QVBoxLayout(explorer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new AnalysisHeader(m_state, explorer);
    column->addWidget(m_header);
    m_banner = new PermissionWarningBanner(m_state, explorer);
    column->addWidget(m_banner);

    m_splitter = new QSplitter(Qt::Horizontal, explorer);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);

    auto* left = new QWidget(m_splitter);
    Widgets::fillBackground(left, Theme::background());
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(14, 0, 14, 14);
    m_treemap = new TreemapView(left);
    leftLayout->addWidget(m_treemap);
    left->setMinimumWidth(460);
    m_treemap->onSelect = [this](const FileNode::Ptr& node) { m_state.setSelectedNode(node); };
    m_treemap->onEnter = [this](const FileNode::Ptr& node) { m_state.enter(node); };

    auto* side = new QWidget(m_splitter);
    Widgets::fillBackground(side, Theme::panel());
    side->setMinimumWidth(340);
    side->setMaximumWidth(470);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    m_children = new ChildrenList(m_state, side);
    sideLayout->addWidget(m_children, 1);
    sideLayout->addWidget(Widgets::divider(Qt::Horizontal, side));
    m_inspector = new InspectorView(m_state, side);
    m_inspector->setFixedHeight(342);
    sideLayout->addWidget(m_inspector);

    m_splitter->addWidget(left);
    m_splitter->addWidget(side);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({720, 380});
    column->addWidget(m_splitter, 1);
    return explorer;
}

void AnalysisView::refresh() {
    const bool hasTree = m_state.rootNode() && m_state.currentNode();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (!hasTree && !m_welcome) {
        if (m_tree) {
            Widgets::discard(layout, m_tree);
            m_tree = nullptr;
            m_header = nullptr;
            m_banner = nullptr;
            m_treemap = nullptr;
            m_children = nullptr;
            m_inspector = nullptr;
            m_splitter = nullptr;
        }
        m_welcome = new WelcomeView(m_state, this);
        Widgets::place(layout, m_welcome);
    } else if (hasTree && !m_tree) {
        if (m_welcome) {
            Widgets::discard(layout, m_welcome);
            m_welcome = nullptr;
        }
        m_tree = buildExplorer();
        Widgets::place(layout, m_tree);
    }
    if (m_tree) {
        m_banner->setVisible(m_state.lastScanErrors() >= 1);
        m_banner->setCount(m_state.lastScanErrors());
        m_treemap->setInputs(m_state.currentNode(), m_state.selectedNode());
    }
    m_overlay->setVisible(m_state.isScanning());
    if (m_overlay->isVisible()) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }
}

void AnalysisView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

} // namespace qnt
