#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Drawing helpers shared by the custom-painted views: rounded shapes with their outline drawn
// inside the border, capsules, and soft shadows painted by hand (cheaper than widget effects).
namespace qnt::Painting {

[[nodiscard]] QPainterPath roundedRect(const QRectF& rect, double radius);
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
// The outline of the rounded rectangle, kept inside rect (inset by half the line width).
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth);
// A blurred shadow of the rounded rectangle: colour's alpha spread over `radius` points, moved by
// (dx, dy).
void shadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color, double radius, double dx,
            double dy);
// A capsule (fully rounded ends) filled with colour.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace qnt::Painting
