#include "views/SegmentedControl.h"

#include "views/Painting.h"
#include "views/Theme.h"
#include "views/Typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qnt {

namespace {
QFont segmentFont(bool selected) {
    return AppFont::make(11, selected ? AppFont::Weight::medium : AppFont::Weight::regular);
}
} // namespace

SegmentedControl::SegmentedControl(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= m_labels.size() || index == m_current) {
        return;
    }
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

QRectF SegmentedControl::segmentRect(int index) const {
    const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
    const double w = m_labels.isEmpty() ? 0 : inner.width() / double(m_labels.size());
    return QRectF(inner.left() + index * w, inner.top(), w, inner.height());
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetricsF m(segmentFont(true));
    double widest = 0;
    for (const QString& label : m_labels) {
        widest = std::max(widest, m.horizontalAdvance(label));
    }
    return QSize(int(std::ceil((widest + 16) * m_labels.size() + 4)), int(std::ceil(m.height() + 10)));
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Painting::fillRounded(painter, rect(), 6, Theme::withOpacity(Theme::label(), 0.06));
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool selected = i == m_current;
        if (selected) {
            Painting::shadow(painter, segment, 5, QColor(0, 0, 0, 30), 2, 0, 0.5);
            Painting::fillRounded(painter, segment, 5, Theme::panel());
        }
        painter.setFont(segmentFont(selected));
        painter.setPen(selected ? Theme::label() : Theme::secondary());
        painter.drawText(segment, Qt::AlignCenter,
                         QFontMetricsF(painter.font()).elidedText(m_labels[i], Qt::ElideRight, segment.width() - 4));
    }
    if (hasFocus()) {
        Painting::strokeInside(painter, rect(), 6, Theme::withOpacity(Theme::accent(), 0.6), 1.5);
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    for (int i = 0; i < m_labels.size(); ++i) {
        if (segmentRect(i).contains(event->position())) {
            setCurrentIndex(i);
            return;
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) {
        setCurrentIndex(m_current - 1);
    } else if (event->key() == Qt::Key_Right) {
        setCurrentIndex(m_current + 1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

} // namespace qnt
