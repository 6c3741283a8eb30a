/*
 * Draws text centred in a capsule tinted with 12% of its colour. It works either as a fixed-size
 * widget or through the static paint onto any painter, and sizeFor is the one size rule both use.
 */
#include "views/CapsuleLabel.h"

#include "views/Painting.h"
#include "views/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace qnt {

namespace {
constexpr double kPadX = 6;
constexpr double kPadY = 2.5;
} // namespace

CapsuleLabel::CapsuleLabel(QString text, QFont font, QColor colour, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_colour(std::move(colour)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSizeF CapsuleLabel::sizeFor(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    // The padding is added on both sides. For example, an advance of 40.3 with a height of 14
    // gives 52.3 x 19.
    return {metrics.horizontalAdvance(text) + 2 * kPadX, metrics.height() + 2 * kPadY};
}

QSizeF CapsuleLabel::paint(QPainter& painter, QPointF origin, const QString& text, const QFont& font,
                           const QColor& colour) {
    const QSizeF size = sizeFor(text, font);
    const QRectF r(origin, size);
    Painting::fillCapsule(painter, r, Theme::withOpacity(colour, 0.12));
    // Saving and restoring returns the caller's font and pen after the text is drawn.
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(r, Qt::AlignCenter, text);
    painter.restore();
    return size;
}

QSize CapsuleLabel::sizeHint() const {
    const QSizeF s = sizeFor(m_text, m_font);
    // Rounding up to whole pixels keeps the padded edge from being clipped: 52.3 x 19 becomes 53 x
    // 19.
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule is centred vertically at its natural height and starts at the left edge,
    // whatever height the widget is given.
    paint(painter, QPointF(0, (height() - sizeFor(m_text, m_font).height()) / 2), m_text, m_font, m_colour);
}

} // namespace qnt
