/*
 * Draws a text, optionally after a symbol, on a capsule filled with its own colour, sized exactly
 * to its content. setSymbol and setText ask for new geometry and a repaint so that layouts follow
 * the content. sizeHint and paintEvent both reserve the symbol's scaled size plus 3 points before
 * the text.
 */
#include "views/FilledCapsule.h"

#include "views/Painting.h"
#include "views/Symbols.h"
#include "views/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qnt {

FilledCapsule::FilledCapsule(QString text, QFont font, QColor textColour, QColor fill, QSizeF padding, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_textColour(textColour), m_fill(fill),
      m_padding(padding) {
    // A fixed policy makes the layout use sizeHint as the widget's actual size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilledCapsule::setSymbol(std::string name, double size) {
    m_symbol = std::move(name);
    m_symbolSize = size;
    updateGeometry();
    update();
}

void FilledCapsule::setText(const QString& text) {
    // Unchanged text skips the relayout and repaint.
    if (text != m_text) {
        m_text = text;
        updateGeometry();
        update();
    }
}

double FilledCapsule::symbolWidth() const {
    return m_symbol.empty() ? 0.0 : AppFont::scaledSize(m_symbolSize) + 3;
}

QSize FilledCapsule::sizeHint() const {
    const QFontMetricsF m(m_font);
    // Horizontal padding is added on both sides. Vertical padding only enlarges the height, and
    // the text is centred vertically when painted.
    return QSize(int(std::ceil(m.horizontalAdvance(m_text) + symbolWidth() + 2 * m_padding.width())),
                 int(std::ceil(m.height() + 2 * m_padding.height())));
}

void FilledCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Painting::fillCapsule(painter, rect(), m_fill);
    // Only the horizontal padding is removed; the text is centred in the full height.
    QRectF inner = QRectF(rect()).adjusted(m_padding.width(), 0, -m_padding.width(), 0);
    if (!m_symbol.empty()) {
        const double w = AppFont::scaledSize(m_symbolSize);
        Symbols::paint(painter, QRectF(inner.left(), inner.top(), w, inner.height()), m_symbol, m_textColour,
                       m_symbolSize);
        inner.setLeft(inner.left() + w + 3);
    }
    painter.setFont(m_font);
    painter.setPen(m_textColour);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace qnt
