#include "views/controls/ToastView.h"

#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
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

// The lines the text is set in: broken between words, and inside a name too long for a line (a
// folder's name of 200 bytes), as many as it takes. A notice takes no hover, so nothing of it may
// be left out or shortened.
QStringList textLines(const QString& text) {
    return wrappedLines(textFont(), text, kMaxTextWidth);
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

const ToastView::Layout& ToastView::layout() const {
    const QFont font = textFont();
    if (!m_layout || m_layout->text != m_text || m_layout->font != font) {
        const QFontMetricsF metrics(font);
        QStringList lines = textLines(m_text);
        double widest = 0;
        for (const QString& line : lines) {
            // The spaces a line ends in, where it breaks, take no room.
            widest = std::max(widest, std::ceil(metrics.horizontalAdvance(line.trimmed())));
        }
        const double iconW = QFontMetricsF(Symbols::font(12)).height();
        const double w = kPadX * 2 + iconW + kSpacing + std::min(widest, kMaxTextWidth);
        const double h = kPadY * 2 + std::max(linesHeight(metrics, lines.size()), iconW);
        m_layout = Layout{m_text, font, std::move(lines), QSizeF(w, h)};
    }
    return *m_layout;
}

QSizeF ToastView::capsuleSize() const {
    return layout().capsule;
}

QRectF ToastView::capsuleRect() const {
    const QSizeF size = capsuleSize();
    return {(width() - size.width()) / 2, height() - kBottom - size.height(), size.width(), size.height()};
}

double ToastView::frameHeight() const {
    return capsuleSize().height() + kBottom;
}

QSize ToastView::sizeHint() const {
    const double h = capsuleSize().height() + kBottom + kShadowRoom;
    return {int(kMaxTextWidth + 2 * kPadX + 60), int(std::ceil(h))};
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const QFontMetricsF metrics(textFont());
    // Round at its ends up to two lines; a taller notice keeps that rounding at its corners, where
    // a rounder one would cut into the ends of its first and last lines.
    const double radius = std::min(capsule.height(), kPadY * 2 + linesHeight(metrics, 2)) / 2;
    paintShadow(painter, capsule, radius);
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
    const QStringList& lines = layout().lines;
    double top = textRect.top() + (textRect.height() - linesHeight(metrics, lines.size())) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(textRect.left(), top, textRect.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, line);
        top += metrics.lineSpacing();
    }
}

void ToastView::paintShadow(QPainter& painter, const QRectF& capsule, double radius) {
    constexpr double kBlur = 12;
    constexpr double kDrop = 4;
    // The rings reach half the blur beyond the capsule; a pixel more holds their smoothed edge.
    constexpr double kReach = kBlur / 2 + 1;
    const QPointF origin(std::floor(capsule.left() - kReach), std::floor(capsule.top() - kReach));
    const QPointF within = capsule.topLeft() - origin;
    const double pixelRatio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    Shadow& shadow = m_shadow;
    if (shadow.picture.isNull() || shadow.capsule != capsule.size() || shadow.within != within ||
        shadow.radius != radius || shadow.pixelRatio != pixelRatio) {
        const QSizeF area(within.x() + capsule.width() + kReach + 1,
                          within.y() + capsule.height() + kDrop + kReach + 1);
        QPixmap picture((area * pixelRatio).toSize());
        picture.setDevicePixelRatio(pixelRatio);
        picture.fill(Qt::transparent);
        QPainter onPicture(&picture);
        Painting::shadow(onPicture, QRectF(within, capsule.size()), radius, QColor::fromRgbF(0, 0, 0, 0.18F), kBlur, 0,
                         kDrop);
        onPicture.end();
        shadow = Shadow{capsule.size(), within, radius, pixelRatio, std::move(picture)};
    }
    painter.drawPixmap(origin, shadow.picture);
}

} // namespace qnt
