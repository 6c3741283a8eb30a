#include "views/controls/ToastView.h"

#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {
constexpr double kPadX = 14;
constexpr double kPadY = 10;
constexpr double kSpacing = 8;
constexpr double kBottom = 22;
constexpr double kShadowRoom = 16;
constexpr double kMaxTextWidth = 520;

QFont textFont() {
    return AppFont::make(12, AppFont::Weight::medium);
}
} // namespace

ToastView::ToastView(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToastView::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

QSizeF ToastView::capsuleSize() const {
    const QFontMetricsF metrics(textFont());
    const QRectF textBounds =
        metrics.boundingRect(QRectF(0, 0, kMaxTextWidth, metrics.height() * 2), Qt::TextWordWrap, m_text);
    const double iconW = QFontMetricsF(Symbols::font(12)).height();
    const double w = kPadX * 2 + iconW + kSpacing + std::min(textBounds.width(), kMaxTextWidth);
    const double h = kPadY * 2 + std::max(std::min(textBounds.height(), metrics.height() * 2), iconW);
    return {w, h};
}

QRectF ToastView::capsuleRect() const {
    const QSizeF size = capsuleSize();
    return {(width() - size.width()) / 2, height() - kBottom - size.height(), size.width(), size.height()};
}

double ToastView::frameHeight() const {
    return capsuleSize().height() + kBottom;
}

QSize ToastView::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const double h = kPadY * 2 + metrics.height() * 2 + kBottom + kShadowRoom;
    return {int(kMaxTextWidth + 2 * kPadX + 60), int(std::ceil(h))};
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const double radius = capsule.height() / 2;
    Painting::shadow(painter, capsule, radius, QColor::fromRgbF(0, 0, 0, 0.18F), 12, 0, 4);
    // No blur of what lies behind exists here: the regular material is a nearly opaque fill.
    Painting::fillRounded(painter, capsule, radius, Theme::withOpacity(Theme::background(), 0.92));
    Painting::strokeInside(painter, capsule, radius, Theme::withOpacity(Theme::separator(), 0.5), 0.8);

    const double iconW = QFontMetricsF(Symbols::font(12)).height();
    const QRectF content = capsule.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    Symbols::paint(painter, QRectF(content.left(), content.top(), iconW, content.height()), "checkmark.circle.fill",
                   Theme::positive(), 12);
    painter.setFont(textFont());
    painter.setPen(Theme::label());
    const QRectF textRect = content.adjusted(iconW + kSpacing, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_text);
}

} // namespace qnt
