/*
 * Builds rounded-rectangle paths whose radius never exceeds half the shorter side, and paints
 * fills, inner outlines and layered shadows from them. Each painting function saves the painter,
 * turns on antialiasing, sets its own pen and brush, and restores the painter at the end. The
 * caller's painter therefore comes back as it was.
 */
#include "views/style/Painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt::Painting {

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // Example: a 20×10 rect asked for radius 8 gets 5, so the short ends become half circles;
    // fillCapsule relies on this.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(roundedRect(rect, radius));
    painter.restore();
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting by half the width keeps the whole line inside
    // rect. The radius shrinks by the same amount so the curve follows the outer edge.
    const double h = lineWidth / 2;
    painter.drawPath(roundedRect(rect.adjusted(h, h, -h, -h), std::max(0.0, radius - h)));
    painter.restore();
}

void shadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color, double radius, double dx,
            double dy) {
    if (color.alphaF() <= 0 || radius <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Concentric rings of falling opacity approximate a Gaussian blur of the shape's edge.
    const int steps = std::max(3, int(std::ceil(radius)));
    const QRectF base = rect.translated(dx, dy);
    for (int i = steps; i >= 1; --i) {
        // Example: radius 4 gives 4 steps. Grow runs 2, 1, 0, −1 from the outermost ring inward,
        // and alpha runs 0.125, 0.25, 0.375, 0.5 of the colour's. Later, smaller rings stack on
        // earlier ones, so opacity builds toward the centre.
        const double grow = radius * double(i) / steps - radius / 2;
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * 2.0 / steps * (1.0 - double(i - 1) / steps)));
        painter.setBrush(c);
        painter.drawPath(roundedRect(base.adjusted(-grow, -grow, grow, grow), cornerRadius + std::max(0.0, grow)));
    }
    painter.restore();
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    fillRounded(painter, rect, rect.height() / 2, color);
}

} // namespace qnt::Painting
