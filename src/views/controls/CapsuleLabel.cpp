/*
 * Sizes and paints a short text on a filled capsule, either as a widget or through static
 * functions for delegates. Every path sizes the capsule with capsuleSizeFor and paints it with
 * paintCapsule. Only the widget passes a symbol, and room for the symbol is reserved to the left
 * of the text. Changing the text or the symbol calls updateGeometry before update, so layouts pick
 * up the new sizeHint.
 */
#include "views/controls/CapsuleLabel.h"

#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace qnt {

namespace {

// The space between the symbol and the text, counted inside symbolWidth.
constexpr double kSymbolGap = 3;

// Width is the text's advance plus the symbol's room plus padding on both sides. For example, a
// 40-pixel text with the default 6 by 2.5 padding and no symbol gives a capsule 52 wide and the
// font height plus 5 tall.
QSizeF capsuleSizeFor(const QString& text, const QFont& font, QSizeF padding, double symbolWidth) {
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text) + symbolWidth + 2 * padding.width(),
            metrics.height() + 2 * padding.height()};
}

// The text is centred in what the symbol leaves of the capsule, which puts it at the padding.
void paintCapsule(QPainter& painter, const QRectF& capsule, const QString& text, const QFont& font,
                  const CapsuleLabel::Look& look, const std::string& symbol, double symbolSize, double symbolWidth) {
    Painting::fillCapsule(painter, capsule, look.fill);
    if (!symbol.empty()) {
        Symbols::paint(
            painter,
            QRectF(capsule.left() + look.padding.width(), capsule.top(), symbolWidth - kSymbolGap, capsule.height()),
            symbol, look.textColor, symbolSize);
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(look.textColor);
    // Taking symbolWidth off the left and centring the text in what remains puts the text one
    // padding from each edge, because the capsule was sized to exactly the text plus its padding.
    painter.drawText(capsule.adjusted(symbolWidth, 0, 0, 0), Qt::AlignCenter, text);
    painter.restore();
}

} // namespace

CapsuleLabel::Look CapsuleLabel::tinted(const QColor& color) {
    // The fill is the text colour at 0.12 opacity; the padding keeps the Look default.
    return {color, Theme::withOpacity(color, 0.12)};
}

CapsuleLabel::CapsuleLabel(QString text, QFont font, Look look, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_look(std::move(look)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CapsuleLabel::CapsuleLabel(QString text, QFont font, const QColor& color, QWidget* parent)
    : CapsuleLabel(std::move(text), std::move(font), tinted(color), parent) {}

void CapsuleLabel::setSymbol(std::string name, double size) {
    m_symbol = std::move(name);
    m_symbolSize = size;
    updateGeometry();
    update();
}

void CapsuleLabel::setText(const QString& text) {
    // Setting the same text again skips the relayout and the repaint.
    if (text != m_text) {
        m_text = text;
        updateGeometry();
        update();
    }
}

double CapsuleLabel::symbolWidth() const {
    // The symbol's design size goes through AppFont::scaledSize before the gap is added.
    return m_symbol.empty() ? 0.0 : AppFont::scaledSize(m_symbolSize) + kSymbolGap;
}

QSizeF CapsuleLabel::capsuleSize() const {
    return capsuleSizeFor(m_text, m_font, m_look.padding, symbolWidth());
}

QSizeF CapsuleLabel::sizeFor(const QString& text, const QFont& font) {
    // Always uses the default Look padding and no symbol, which matches the tinted look.
    return capsuleSizeFor(text, font, Look{}.padding, 0);
}

QSizeF CapsuleLabel::paint(QPainter& painter, QPointF origin, const QString& text, const QFont& font,
                           const QColor& color) {
    const QSizeF size = sizeFor(text, font);
    paintCapsule(painter, QRectF(origin, size), text, font, tinted(color), {}, 0, 0);
    return size;
}

QSizeF CapsuleLabel::sizeFor(const QString& text, const QFont& font, const Look& look) {
    return capsuleSizeFor(text, font, look.padding, 0);
}

void CapsuleLabel::paint(QPainter& painter, const QRectF& capsule, const QString& text, const QFont& font,
                         const Look& look) {
    paintCapsule(painter, capsule, text, font, look, {}, 0, 0);
}

QSize CapsuleLabel::sizeHint() const {
    const QSizeF s = capsuleSize();
    // Rounded up so that a fractional capsule is never clipped by the widget.
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void CapsuleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = capsuleSize();
    // The capsule keeps its own height and is centred vertically when the layout makes the widget
    // taller. Horizontally it stays at the left edge.
    paintCapsule(painter, QRectF(QPointF(0, (height() - size.height()) / 2), size), m_text, m_font, m_look, m_symbol,
                 m_symbolSize, symbolWidth());
}

} // namespace qnt
