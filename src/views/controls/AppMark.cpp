/*
 * Draws the application's logo, either as an image found once and then kept, or as a painted tile
 * when no image exists. AppIconProvider::image looks for the "AppIcon" resource as icns, then as
 * png, and next falls back to the window icon. It caches the result, including the case where
 * nothing was found, in a function-local static. AppMark::paint asks for that image on every call
 * and either draws it or calls paintDrawnMark. The widget's paintEvent and outside painters that
 * call the static paint all go through this same path.
 */
#include "views/controls/AppMark.h"

#include "platform/Bundle.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace AppIconProvider {

const std::optional<QImage>& image() {
    // The lambda runs only on the first call, and later calls return the same optional. A resource
    // or window icon that appears after that first call is never picked up.
    static const std::optional<QImage> cached = []() -> std::optional<QImage> {
        // No icns reader exists here; the same picture ships as a PNG under the same name.
        for (const char* type : {"icns", "png"}) {
            if (auto path = Bundle::pathForResource("AppIcon", type)) {
                QImage img(QString::fromStdString(*path));
                if (!img.isNull()) {
                    return img;
                }
            }
        }
        const QIcon windowIcon = QGuiApplication::windowIcon();
        if (!windowIcon.isNull()) {
            // The window icon has no size of its own, so it is asked for at 256 by 256 to give the
            // image enough pixels to scale down from.
            QImage img = windowIcon.pixmap(256, 256).toImage();
            if (!img.isNull()) {
                return img;
            }
        }
        return std::nullopt;
    }();
    return cached;
}

} // namespace AppIconProvider

AppMark::AppMark(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(sizeHint());
}

QSize AppMark::sizeHint() const {
    // Rounded up so that a fractional edge gives a widget that holds the whole mark: for example,
    // 31.5 gives 32 by 32.
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void AppMark::paintDrawnMark(QPainter& painter, const QRectF& rect) {
    // The drawn mark stays square in a rect that is not square, and it is anchored at the top-left
    // rather than centred. For example, a 40 by 30 rect gets a 30 by 30 tile.
    const double size = std::min(rect.width(), rect.height());
    const QRectF r(rect.topLeft(), QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.20F, 0.47F, 0.98F));
    gradient.setColorAt(1, QColor::fromRgbF(0.10F, 0.66F, 0.66F));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(Painting::roundedRect(r, 0.27 * size));

    QFont f = Symbols::font(1);
    AppFont::setPixelSize(f, 0.46 * size);
    painter.setFont(f);
    const QString glyph = Symbols::ligature("chart.pie.fill");
    // The glyph is drawn twice: first in faint black one pixel lower as a shadow, then in white on
    // top of it.
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.18F));
    painter.drawText(r.translated(0, 1), Qt::AlignCenter, glyph);
    painter.setPen(Qt::white);
    painter.drawText(r, Qt::AlignCenter, glyph);
    painter.restore();
    // Runs after restore, outside the saved state. Its corner radius matches the fill's, 0.27 of
    // the edge.
    Painting::strokeInside(painter, r, 0.27 * size, QColor::fromRgbF(1, 1, 1, 0.18F), 0.8);
}

void AppMark::paint(QPainter& painter, const QRectF& rect) {
    if (const auto& img = AppIconProvider::image()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is stretched to fill rect exactly as given, so unlike the drawn mark it is not
        // kept square.
        painter.drawImage(rect, *img);
        painter.restore();
        return;
    }
    paintDrawnMark(painter, rect);
}

void AppMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

} // namespace qnt
