#include "views/controls/SegmentedControl.h"

#include "views/style/Painting.h"
#include "views/style/Theme.h"
#include "views/style/Typography.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {
constexpr double kInset = 2;
constexpr double kRadius = 6;

QFont segmentFont() {
    return AppFont::make(11, AppFont::Weight::medium);
}
} // namespace

SegmentedControl::SegmentedControl(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

int SegmentedControl::indexOf(const std::vector<double>& values, double stored) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::abs(values[i] - stored) < 1e-6) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SegmentedControl::setSelectedIndex(int index) {
    const int normalized = index >= 0 && index < count() ? index : -1;
    if (normalized != m_selected) {
        m_selected = normalized;
        update();
    }
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetricsF metrics(segmentFont());
    double widest = 0;
    for (const QString& label : m_labels) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    return {int(std::ceil((widest + 20) * std::max(1, count()) + 2 * kInset)), int(std::ceil(metrics.height() + 10))};
}

QRectF SegmentedControl::segmentRect(int index) const {
    if (count() == 0) {
        return {};
    }
    const double w = (width() - 2 * kInset) / count();
    return {kInset + index * w, kInset, w, height() - 2 * kInset};
}

int SegmentedControl::segmentAt(const QPointF& point) const {
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = segmentAt(event->position());
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (event->button() != Qt::LeftButton || pressed < 0 || segmentAt(event->position()) != pressed) {
        return;
    }
    setSelectedIndex(pressed);
    emit activated(pressed);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With nothing selected the first arrow picks the segment at that end.
    const int target = m_selected < 0 ? (step > 0 ? 0 : count() - 1) : std::clamp(m_selected + step, 0, count() - 1);
    if (target != m_selected) {
        setSelectedIndex(target);
        emit activated(target);
    }
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled control is drawn faded, as the platform's own is.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::fillRounded(painter, track, kRadius, Theme::withOpacity(Theme::label(), 0.06));
    Painting::strokeInside(painter, track, kRadius, Theme::withOpacity(Theme::separator(), 0.6), 0.7);

    // Hairlines between two segments that are neither selected.
    painter.setPen(QPen(Theme::withOpacity(Theme::label(), 0.14), 1));
    for (int i = 1; i < count(); ++i) {
        if (i == m_selected || i - 1 == m_selected) {
            continue;
        }
        const QRectF r = segmentRect(i);
        painter.drawLine(QPointF(r.left(), r.top() + 5), QPointF(r.left(), r.bottom() - 5));
    }
    if (m_selected >= 0) {
        const QRectF r = segmentRect(m_selected);
        Painting::shadow(painter, r, kRadius - 1, QColor::fromRgbF(0, 0, 0, 0.12F), 2, 0, 0.5);
        Painting::fillRounded(painter, r, kRadius - 1, Theme::panel());
    }
    painter.setFont(segmentFont());
    for (int i = 0; i < count(); ++i) {
        const QRectF r = segmentRect(i);
        if (i == m_pressed && i != m_selected) {
            Painting::fillRounded(painter, r, kRadius - 1, Theme::withOpacity(Theme::label(), 0.06));
        }
        painter.setPen(i == m_selected ? Theme::label() : Theme::withOpacity(Theme::label(), 0.8));
        painter.drawText(r, Qt::AlignCenter, m_labels[i]);
    }
}

} // namespace qnt
