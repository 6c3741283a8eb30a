/*
 * Lays out, paints and handles input for a row of segments whose selection may be none. segments()
 * measures the labels with segmentFont and turns the current width into a left edge, width and
 * text room per segment through segmentWidths. Painting, hit testing, tooltips and segmentRect all
 * recompute that rather than cache it. Clicks and arrow keys change m_selected through
 * setSelectedIndex and then emit activated, while m_pressed only tracks a held left button for its
 * highlight.
 */
#include "views/controls/SegmentedControl.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Theme.h"

#include "views/style/Text.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {
// Gap on every side between the track's edge and the segment boxes: the segments share width()
// minus twice this, starting at x = 2.
constexpr double kInset = 2;
constexpr double kRadius = 6;
// The room on either side of a label: what a segment keeps when it can, and the least it keeps
// before its label is shortened.
constexpr double kLabelPadding = 8;
constexpr double kLeastLabelPadding = 3;

QFont segmentFont() {
    return AppFont::make(11, AppFont::Weight::medium);
}
} // namespace

SegmentedControl::SegmentedControl(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

// Compares within a millionth rather than exactly, so a computed 0.1 + 0.2 still finds a stored
// 0.3. The first match wins.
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
    // Each segment is as wide as the widest label plus 20. A widest label of 40 with three labels
    // gives 60 * 3 + 4 = 184, and max(1, …) keeps an empty control one segment wide.
    return {int(std::ceil((widest + 20) * std::max(1, count()) + 2 * kInset)), int(std::ceil(metrics.height() + 10))};
}

QSize SegmentedControl::minimumSizeHint() const {
    const QFontMetricsF metrics(segmentFont());
    double total = 2 * kInset;
    for (const QString& label : m_labels) {
        // A pixel to spare for each label: its advance is measured apart from its neighbours.
        total += metrics.horizontalAdvance(label) + 2 * kLeastLabelPadding + 1;
    }
    return {int(std::ceil(total)), sizeHint().height()};
}

void SegmentedControl::setDesignedWidth(int designed) {
    // Never below minimumSizeHint, which keeps every label whole: a designed 80 with labels
    // needing 98 fixes the width at 98.
    setFixedWidth(std::max(designed, minimumSizeHint().width()));
}

std::vector<double> SegmentedControl::segmentWidths(const std::vector<double>& labels,
                                                    const std::vector<double>& shortest, double room) {
    const std::size_t n = labels.size();
    if (n == 0) {
        return {};
    }
    const double equal = room / static_cast<double>(n);
    const double widest = *std::max_element(labels.begin(), labels.end());
    // Room 300 for three labels, the widest 80, gives 80 + 16 <= 100, so each gets 100 whatever
    // its own width.
    if (widest + 2 * kLabelPadding <= equal) {
        return std::vector<double>(n, equal);
    }
    // Each segment as wide as its label with as much padding as there is room for; what is left
    // over is shared out evenly.
    double total = 0;
    for (const double w : labels) {
        total += w;
    }
    // The spare room is spread over both sides of every label and held between 3 and 8. Labels of
    // 120, 60 and 40 in room 250 get (250 - 220) / 6 = 5, so their natural widths are 130, 70 and
    // 50, summing to exactly 250.
    const double padding = std::clamp((room - total) / (2 * static_cast<double>(n)), kLeastLabelPadding, kLabelPadding);
    std::vector<double> natural(n);
    double needed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        natural[i] = labels[i] + 2 * padding;
        needed += natural[i];
    }
    std::vector<double> widths(n);
    if (needed <= room) {
        for (std::size_t i = 0; i < n; ++i) {
            widths[i] = natural[i] + (room - needed) / static_cast<double>(n);
        }
        return widths;
    }

    // Too little room: the narrowest labels stay whole as long as every other segment keeps room
    // for its shortest form (a first letter and the ellipsis); the rest share what is left.
    std::vector<double> least(n);
    double leastTotal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A segment's least is its shortest form with padding, never more than its natural width.
        // A label with no entry in shortest needs only the padding.
        least[i] = std::min(natural[i], (i < shortest.size() ? shortest[i] : 0) + 2 * padding);
        leastTotal += least[i];
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return natural[l] < natural[r]; });
    std::vector<bool> whole(n, false);
    double left = room;
    // When even the leasts do not fit, no label stays whole and every segment shares the room
    // below.
    if (leastTotal <= room) {
        for (const std::size_t i : order) {
            // Stops at the first label whose whole width would leave the rest less than their
            // least. Labels 150, 60 and 40 with shortest 14 and room 220 get padding 3 and leasts
            // of 20. The 46 and 66 stay whole, leaving 108, and 156 stops the loop.
            if (natural[i] + (leastTotal - least[i]) > left) {
                break;
            }
            whole[i] = true;
            widths[i] = natural[i];
            left -= natural[i];
            leastTotal -= least[i];
        }
    }
    // The others give way evenly, down to a common width that fills the control exactly.
    std::vector<double> rest;
    for (std::size_t i = 0; i < n; ++i) {
        if (!whole[i]) {
            rest.push_back(natural[i]);
        }
    }
    std::sort(rest.begin(), rest.end());
    // Finds the common cap at which the widths min(natural, cap) add up to left, walking the
    // natural widths upward. For 20, 80 and 100 in 150, the 20 fits, then (150 - 20) / 2 = 65
    // gives 20, 65 and 65. Above, the 156 gets 108.
    double cap = rest.empty() ? 0 : left / static_cast<double>(rest.size());
    double below = 0;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const double candidate = (left - below) / static_cast<double>(rest.size() - k);
        if (candidate <= rest[k]) {
            cap = candidate;
            break;
        }
        below += rest[k];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!whole[i]) {
            widths[i] = std::min(natural[i], cap);
        }
    }
    return widths;
}

std::vector<SegmentedControl::Segment> SegmentedControl::segments() const {
    const QFontMetricsF metrics(segmentFont());
    std::vector<double> labels;
    std::vector<double> shortest;
    for (const QString& label : m_labels) {
        labels.push_back(metrics.horizontalAdvance(label));
        // A leading surrogate pair is taken whole so the character is not split. An empty label
        // measures the ellipsis alone.
        const QString first = label.left(label.isEmpty() || !label.at(0).isHighSurrogate() ? 1 : 2);
        shortest.push_back(metrics.horizontalAdvance(first + QChar(0x2026)));
    }
    const std::vector<double> widths = segmentWidths(labels, shortest, std::max(0.0, width() - 2 * kInset));
    std::vector<Segment> result;
    double left = kInset;
    for (const double w : widths) {
        // A label may use the segment less 3 px on each side, even where it got more padding, so
        // it is shortened only when it cannot fit with 3 px either side.
        result.push_back({left, w, std::max(0.0, w - 2 * kLeastLabelPadding)});
        left += w;
    }
    return result;
}

QString SegmentedControl::shownLabel(int index, double textRoom) const {
    const QString& label = m_labels[index];
    const QFontMetricsF metrics(segmentFont());
    // A hundredth of a pixel for the rounding of the sums the room comes from.
    return metrics.horizontalAdvance(label) <= textRoom + 0.01 ? label
                                                               : elided(metrics, label, Qt::ElideRight, textRoom);
}

QRectF SegmentedControl::segmentRect(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    return boxOf(segments()[static_cast<std::size_t>(index)]);
}

QRectF SegmentedControl::boxOf(const Segment& segment) const {
    return {segment.left, kInset, segment.width, height() - 2 * kInset};
}

int SegmentedControl::segmentAt(const QPointF& point) const {
    const std::vector<Segment> all = segments();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (boxOf(all[i]).contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the left button records a pressed segment, or -1 when the press misses every box.
        // It shows as a highlight until release.
        m_pressed = segmentAt(event->position());
        update();
    }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    // Cleared before the checks, so the highlight goes whatever the release does. A click counts
    // only when it ends over the segment where it began.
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
    // Steps stop at either end instead of wrapping: Right on the last segment changes nothing and
    // emits nothing.
    if (target != m_selected) {
        setSelectedIndex(target);
        emit activated(target);
    }
}

bool SegmentedControl::event(QEvent* event) {
    // A shortened label shows whole over its segment, unless the owner gave the control a tooltip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = segmentAt(help->pos());
        if (index >= 0) {
            const Segment s = segments()[static_cast<std::size_t>(index)];
            // The tooltip appears only when the label is drawn shortened; otherwise the event goes
            // to the base handler.
            if (shownLabel(index, s.textRoom) != m_labels[index]) {
                return Widgets::showWholeText(this, event, m_labels[index], boxOf(s).toAlignedRect());
            }
        }
    }
    return QWidget::event(event);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled control is drawn faded, as the platform's own is.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    // Half a pixel in on each side, so the 0.7 px outline is not clipped by the widget's edge.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::fillRounded(painter, track, kRadius, Theme::withOpacity(Theme::label(), 0.06));
    Painting::strokeInside(painter, track, kRadius, Theme::withOpacity(Theme::separator(), 0.6), 0.7);

    const std::vector<Segment> all = segments();
    const auto box = [&](int index) { return boxOf(all[static_cast<std::size_t>(index)]); };
    // Hairlines between two segments that are neither selected.
    painter.setPen(QPen(Theme::withOpacity(Theme::label(), 0.14), 1));
    for (int i = 1; i < count(); ++i) {
        // A hairline bordering the selected segment is skipped, since that segment's raised box
        // stands apart.
        if (i == m_selected || i - 1 == m_selected) {
            continue;
        }
        const QRectF r = box(i);
        painter.drawLine(QPointF(r.left(), r.top() + 5), QPointF(r.left(), r.bottom() - 5));
    }
    if (m_selected >= 0) {
        const QRectF r = box(m_selected);
        Painting::shadow(painter, r, kRadius - 1, QColor::fromRgbF(0, 0, 0, 0.12F), 2, 0, 0.5);
        Painting::fillRounded(painter, r, kRadius - 1, Theme::panel());
    }
    painter.setFont(segmentFont());
    for (int i = 0; i < count(); ++i) {
        const QRectF r = box(i);
        if (i == m_pressed && i != m_selected) {
            Painting::fillRounded(painter, r, kRadius - 1, Theme::withOpacity(Theme::label(), 0.06));
        }
        painter.setPen(i == m_selected ? Theme::label() : Theme::withOpacity(Theme::label(), 0.8));
        const double room = all[static_cast<std::size_t>(i)].textRoom;
        // The text box is textRoom wide and centred on the segment, so a whole or shortened label
        // sits in its middle.
        painter.drawText(QRectF(r.center().x() - room / 2, r.top(), room, r.height()), Qt::AlignCenter,
                         shownLabel(i, room));
    }
}

} // namespace qnt
