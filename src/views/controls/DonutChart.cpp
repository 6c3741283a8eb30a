/*
 * Paints a ring gauge, either as a widget or through the static paint used by delegates. It draws
 * a faint full circle as a track, then a coloured clockwise arc whose sweep comes from
 * sweepDegrees.
 */
#include "views/controls/DonutChart.h"

#include "views/style/Theme.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace qnt {

DonutChart::DonutChart(double fraction, double lineWidth, QColor color, QWidget* parent)
    : QWidget(parent), m_fraction(fraction), m_lineWidth(lineWidth), m_color(std::move(color)) {}

double DonutChart::sweepDegrees(double fraction) {
    // Written as a negated comparison so that NaN, which fails every comparison, draws no arc,
    // just as zero and negative fractions do.
    if (!(fraction > 0)) {
        return 0;
    }
    const double f = std::min(fraction, 1.0);
    // Very small fractions draw nothing instead of a round-capped dot. For example, 0.25 gives 90
    // degrees and 1.7 is clamped to 360.
    return f > 0.001 ? f * 360.0 : 0.0;
}

void DonutChart::paint(QPainter& painter, const QRectF& rect, double fraction, double lineWidth, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = lineWidth / 2;
    painter.setPen(QPen(Theme::withOpacity(Theme::separator(), 0.5), lineWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the line width so that the stroke, which is centred on the path, stays inside
    // rect.
    painter.drawEllipse(rect.adjusted(half, half, -half, -half));

    const double sweep = sweepDegrees(fraction);
    if (sweep > 0) {
        // The arc uses the shorter side so it stays circular in a rect that is not square, while
        // the track ellipse fills the whole rect.
        const double radius = (std::min(rect.width(), rect.height()) - lineWidth) / 2;
        const QPointF center = rect.center();
        const QRectF arcRect(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
        QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // Qt's angles run counter-clockwise from three o'clock in 1/16 degree: start at twelve
        // and sweep negatively to run clockwise on screen.
        painter.drawArc(arcRect, 90 * 16, -int(sweep * 16));
    }
    painter.restore();
}

void DonutChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_fraction, m_lineWidth, m_color);
}

} // namespace qnt
