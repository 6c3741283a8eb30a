/*
 * Draws a row of equal-width text segments on a rounded track and selects one when a left click is
 * pressed and released on the same segment. The geometry comes from segmentRect, which painting,
 * hit testing and the size hint all share. m_pressed tracks the segment under a press for
 * highlighting and is cleared on release. m_selected holds the selection, kept to a valid index or
 * -1.
 */
#include "views/SegmentedControl.h"

#include "views/Painting.h"
#include "views/Theme.h"
#include "views/Typography.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace qnt {

namespace {

// kInset is the gap between the track's edge and the segments, and kPadX is the padding on each
// side of a label.
constexpr double kInset = 2;
constexpr double kPadX = 10;

QFont labelFont() {
    return AppFont::make(11, AppFont::Weight::medium);
}

} // namespace

SegmentedControl::SegmentedControl(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setSelectedIndex(int index) {
    // An out-of-range index, whether negative or past the last label, clears the selection to -1
    // rather than keeping an index that no segment has.
    m_selected = index >= 0 && index < count() ? index : -1;
    update();
}

// Matches within 1e-6, so a double read back with rounding noise still finds its entry. For
// example, values {0.5, 1.0} and a stored 0.9999999 give 1. No match gives -1.
int SegmentedControl::indexOf(const std::vector<double>& values, double stored) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::abs(values[i] - stored) < 1e-6) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    double widest = 0;
    for (const QString& label : m_labels) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    // Every segment gets the widest label's width so that all segments stay equal. With three
    // labels and a widest of 40 px, the width is 3 × (40 + 20) + 4 = 184.
    return {int(std::ceil(count() * (widest + 2 * kPadX) + 2 * kInset)), int(std::ceil(metrics.height() + 10))};
}

QRectF SegmentedControl::segmentRect(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    const QRectF track = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    // The track is split evenly, so at 184 px the track is 180 and each of three segments is 60.
    const double w = track.width() / count();
    return {track.left() + index * w, track.top(), w, track.height()};
}

int SegmentedControl::segmentAt(const QPointF& point) const {
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Painting::fillRounded(painter, rect(), 7, Theme::withOpacity(Theme::label(), 0.06));
    const QFont font = labelFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (int i = 0; i < count(); ++i) {
        const QRectF segment = segmentRect(i);
        // The selected segment is raised with a shadow and a panel fill. A hairline is drawn
        // before a segment only when neither it nor its left neighbour is selected, so none
        // touches the raised one.
        if (i == m_selected) {
            Painting::shadow(painter, segment, 5, Theme::withOpacity(Qt::black, 0.12), 2, 0, 0.5);
            Painting::fillRounded(painter, segment, 5, Theme::panel());
        } else if (i > 0 && i - 1 != m_selected) {
            // Hairlines part the unselected segments, as on the platform's own control.
            painter.fillRect(QRectF(segment.left() - 0.5, segment.top() + 5, 1, segment.height() - 10),
                             Theme::withOpacity(Theme::separator(), 0.9));
        }
        // A pressed segment takes the label colour before release, which shows the press.
        painter.setPen(i == m_selected || i == m_pressed ? Theme::label() : Theme::secondary());
        // A label wider than its segment ends in an ellipsis.
        painter.drawText(segment, Qt::AlignCenter, metrics.elidedText(m_labels[i], Qt::ElideRight, segment.width()));
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    // Only a left press over a segment records it. Other buttons, or a press in the gaps, leave
    // -1.
    m_pressed = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
    update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    // The click counts only when the left button is released over the segment it was pressed on,
    // so dragging off cancels it. m_pressed is cleared first, so the repaint drops the pressed
    // colour either way.
    if (event->button() == Qt::LeftButton && pressed >= 0 && segmentAt(event->position()) == pressed) {
        setSelectedIndex(pressed);
        emit activated(pressed);
    }
}

} // namespace qnt
