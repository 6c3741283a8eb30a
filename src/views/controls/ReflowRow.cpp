#include "views/controls/ReflowRow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace qnt {

ReflowRow::ReflowRow(QWidget* parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void ReflowRow::setSpacing(int sideBySide, int stacked) {
    m_sideBySideSpacing = sideBySide;
    m_stackedSpacing = stacked;
    m_layout->setSpacing(this->stacked() ? stacked : sideBySide);
}

void ReflowRow::addPart(QWidget* part, Qt::Alignment columnAlignment, Need need) {
    m_parts.push_back({part, columnAlignment, need});
    m_layout->addWidget(part, 0, stacked() ? columnAlignment : Qt::AlignVCenter);
}

void ReflowRow::addStretch() {
    m_layout->addStretch(1);
}

bool ReflowRow::stacked() const {
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

int ReflowRow::sideBySideWidth() const {
    const QMargins margins = m_layout->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (const Part& part : m_parts) {
        if (part.widget->isVisibleTo(this)) {
            width +=
                part.need == Need::whole ? part.widget->sizeHint().width() : part.widget->minimumSizeHint().width();
            ++shown;
        }
    }
    return width + std::max(0, shown - 1) * m_sideBySideSpacing;
}

QSize ReflowRow::minimumSizeHint() const {
    // As narrow as the widest part: where the row is narrower than its parts side by side, they
    // stack.
    const QMargins margins = m_layout->contentsMargins();
    int width = 0;
    for (const Part& part : m_parts) {
        if (part.widget->isVisibleTo(this)) {
            width = std::max(width, part.widget->minimumSizeHint().width());
        }
    }
    return {width + margins.left() + margins.right(), QWidget::minimumSizeHint().height()};
}

void ReflowRow::arrange(int width) {
    const bool stack = width < sideBySideWidth();
    if (stack == stacked()) {
        return;
    }
    m_layout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setSpacing(stack ? m_stackedSpacing : m_sideBySideSpacing);
    for (const Part& part : m_parts) {
        m_layout->setAlignment(part.widget, stack ? part.columnAlignment : Qt::AlignVCenter);
    }
    // Taller stacked, shorter side by side: the owner's layout is told.
    updateGeometry();
}

bool ReflowRow::event(QEvent* event) {
    // A part that asks for another width (a longer text) may no longer fit beside the others.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width());
    }
    return QWidget::event(event);
}

void ReflowRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

} // namespace qnt
