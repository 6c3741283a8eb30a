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

namespace {

// Where a part goes in the column. A part whose height follows its width (wrapping text) spans
// the column: aligned, it would be laid out narrower than the width its height was measured at,
// and its lower lines cut.
Qt::Alignment inColumn(const QWidget* part, Qt::Alignment alignment) {
    return part->hasHeightForWidth() ? Qt::Alignment() : alignment;
}

} // namespace

void ReflowRow::addPart(QWidget* part, Qt::Alignment columnAlignment, Need need) {
    m_parts.push_back({part, columnAlignment, need});
    m_layout->addWidget(part, 0, stacked() ? inColumn(part, columnAlignment) : Qt::AlignVCenter);
}

void ReflowRow::addStretch() {
    m_layout->addStretch(1);
}

bool ReflowRow::stacked() const {
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

int ReflowRow::sideBySideWidth(bool whole) const {
    const QMargins margins = m_layout->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (const Part& part : m_parts) {
        if (part.widget->isVisibleTo(this)) {
            width += whole || part.need == Need::whole ? part.widget->sizeHint().width()
                                                       : part.widget->minimumSizeHint().width();
            ++shown;
        }
    }
    return width + std::max(0, shown - 1) * m_sideBySideSpacing;
}

QSize ReflowRow::sizeHint() const {
    // The width its parts want side by side, however they stand now: a row inside another row
    // asks for the room it needs to stand in a line, not for the column it stands in while short
    // of it.
    return {sideBySideWidth(true), QWidget::sizeHint().height()};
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
    const bool stack = width < sideBySideWidth(false);
    if (stack == stacked()) {
        return;
    }
    m_layout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setSpacing(stack ? m_stackedSpacing : m_sideBySideSpacing);
    for (const Part& part : m_parts) {
        m_layout->setAlignment(part.widget, stack ? inColumn(part.widget, part.columnAlignment) : Qt::AlignVCenter);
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
