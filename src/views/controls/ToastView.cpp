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

const QStringList& ToastView::lines() const {
    const QFont font = textFont();
    if (m_lines.isEmpty() || m_linesOf != m_text || m_linesFont != font) {
        m_linesOf = m_text;
        m_linesFont = font;
        m_lines = textLines(m_text);
    }
    return m_lines;
}

QSizeF ToastView::capsuleSize() const {
    const QFontMetricsF metrics(textFont());
    const QStringList& lines = this->lines();
    double widest = 0;
    for (const QString& line : lines) {
        // The spaces a line ends in, where it breaks, take no room.
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(line.trimmed())));
    }
    const double iconW = QFontMetricsF(Symbols::font(12)).height();
    const double w = kPadX * 2 + iconW + kSpacing + std::min(widest, kMaxTextWidth);
    const double h = kPadY * 2 + std::max(linesHeight(metrics, lines.size()), iconW);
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
    const QStringList& lines = this->lines();
    double top = textRect.top() + (textRect.height() - linesHeight(metrics, lines.size())) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(textRect.left(), top, textRect.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, line);
        top += metrics.lineSpacing();
    }
}

} // namespace qnt
