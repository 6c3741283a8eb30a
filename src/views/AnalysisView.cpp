#include "views/AnalysisView.h"

#include "views/EmptyHint.h"
#include "views/ScanOverlayView.h"
#include "views/WelcomeView.h"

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

void AnalysisView::refresh() {
    const bool hasTree = m_state.rootNode() && m_state.currentNode();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (!hasTree && !m_welcome) {
        if (m_tree) {
            layout->removeWidget(m_tree);
            m_tree->deleteLater();
            m_tree = nullptr;
        }
        m_welcome = new WelcomeView(m_state, this);
        layout->addWidget(m_welcome);
    } else if (hasTree && !m_tree) {
        if (m_welcome) {
            layout->removeWidget(m_welcome);
            m_welcome->deleteLater();
            m_welcome = nullptr;
        }
        m_tree = new EmptyHint("chart.pie.fill", "空间分析", std::nullopt, this);
        layout->addWidget(m_tree);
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
