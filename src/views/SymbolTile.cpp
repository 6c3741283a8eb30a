/*
 * Paints a symbol centred on a rounded square whose side, radius, colours and symbol come from a
 * Look fixed at construction.
 */
#include "views/SymbolTile.h"

#include "views/Painting.h"
#include "views/Symbols.h"

#include <QPainter>

#include <cmath>

namespace qnt {

SymbolTile::SymbolTile(Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look)) {
    const int side = int(std::ceil(m_look.side));
    // The widget's size is the side rounded up, so a side of 26.5 gives 27 px and the square is
    // never clipped.
    setFixedSize(side, side);
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_look.side, m_look.side);
    Painting::fillRounded(painter, square, m_look.radius, m_look.fill);
    Symbols::paint(painter, square, m_look.symbol, m_look.colour, m_look.symbolSize);
}

} // namespace qnt
