/*
 * Shows an application icon at a fixed size, optionally with a drop shadow, and falls back to
 * AppMark when the icon is null. The widget's fixed size is the icon plus shadowMargins, and
 * paintEvent puts the icon inside the same margins, so the shadow has room around it.
 */
#include "views/controls/AppIconView.h"

#include "views/controls/AppMark.h"
#include "views/style/Painting.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace qnt {

namespace {
constexpr double kShadowRadius = 6;
constexpr double kShadowDrop = 3;
} // namespace

// Room for a blur of kShadowRadius shifted down by kShadowDrop: 3 above, 9 below and 6 at each
// side.
QMarginsF AppIconView::shadowMargins() {
    return QMarginsF(kShadowRadius, kShadowRadius - kShadowDrop, kShadowRadius, kShadowRadius + kShadowDrop);
}

AppIconView::AppIconView(QIcon icon, double size, bool shadow, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_size(size), m_shadow(shadow) {
    const QMarginsF room = shadow ? shadowMargins() : QMarginsF();
    // Example: a 32-point icon with a shadow gives a 44 by 44 widget.
    setFixedSize(int(std::ceil(size + room.left() + room.right())), int(std::ceil(size + room.top() + room.bottom())));
}

// Static, so the same draw-or-fallback applies wherever it is called; a null icon draws AppMark in
// the rect instead.
void AppIconView::paint(QPainter& painter, const QRectF& rect, const QIcon& icon) {
    if (!icon.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        icon.paint(&painter, rect.toAlignedRect());
        painter.restore();
    } else {
        AppMark::paint(painter, rect);
    }
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMarginsF room = m_shadow ? shadowMargins() : QMarginsF();
    const QRectF iconRect(room.left(), room.top(), m_size, m_size);
    if (m_shadow) {
        Painting::shadow(painter, iconRect, m_size * 0.22, QColor(0, 0, 0, int(255 * 0.12)), kShadowRadius, 0,
                         kShadowDrop);
    }
    paint(painter, iconRect, m_icon);
}

} // namespace qnt
