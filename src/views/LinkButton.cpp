/*
 * Draws a borderless button as accent-coloured text, optionally led by a symbol, sized exactly to
 * its content. The symbol slot is as wide as the symbol font's line height at the button's size,
 * followed by a 3-point gap. sizeHint and paintEvent both derive this slot from symbolWidth, so
 * the text starts where the hint reserved room for it.
 */
#include "views/LinkButton.h"

#include "views/Symbols.h"
#include "views/Theme.h"
#include "views/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qnt {

namespace {
constexpr double kSymbolGap = 3;
}

LinkButton::LinkButton(const QString& text, double size, QWidget* parent) : QAbstractButton(parent), m_size(size) {
    setText(text);
    setFont(AppFont::make(size));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A fixed policy pins the button to its sizeHint inside layouts.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LinkButton::setSymbol(std::string symbolName) {
    m_symbol = std::move(symbolName);
    updateGeometry();
    update();
}

double LinkButton::symbolWidth() const {
    return m_symbol.empty() ? 0.0 : QFontMetricsF(Symbols::font(m_size)).height() + kSymbolGap;
}

QSize LinkButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(symbolWidth() + metrics.horizontalAdvance(text()) + 1)), int(std::ceil(metrics.height()))};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The accent colour is at 45% opacity when disabled, 70% while pressed, and full otherwise.
    const QColor colour = Theme::withOpacity(Theme::accent(), !isEnabled() ? 0.45 : isDown() ? 0.7 : 1.0);
    double x = 0;
    if (!m_symbol.empty()) {
        // The gap is subtracted to recover the symbol's own square slot from the reserved width.
        const double w = symbolWidth() - kSymbolGap;
        Symbols::paint(painter, QRectF(0, 0, w, height()), m_symbol, colour, m_size);
        x = w + kSymbolGap;
    }
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace qnt
