#include "views/controls/RoundedBox.h"

#include "views/style/Painting.h"

#include <QPainter>

#include <utility>

namespace qnt {

RoundedBox::RoundedBox(double radius, QColor fill, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)) {}

RoundedBox::RoundedBox(double radius, QColor fill, QColor stroke, double lineWidth, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke)), m_lineWidth(lineWidth) {}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_lineWidth <= 0) {
        Painting::fillRounded(painter, rect(), m_radius, m_fill);
        return;
    }
    // An outlined box keeps half a point clear of its bounds, so the anti-aliased edge of the
    // hairline is never cut off by the widget's own rectangle.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::fillRounded(painter, r, m_radius, m_fill);
    Painting::strokeInside(painter, r, m_radius, m_stroke, m_lineWidth);
}

} // namespace qnt
