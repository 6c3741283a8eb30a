/*
 * Fills a rounded square with side m_edge at m_fillOpacity, then paints the symbol over it. The
 * fill uses the fill colour, or the symbol's own colour while none is set. The widget's size is
 * fixed at construction, with the edge rounded up.
 */
#include "views/controls/SymbolTile.h"

#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace qnt {

SymbolTile::SymbolTile(std::string symbol, double symbolSize, QColor color, double edge, double radius,
                       double fillOpacity, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_symbolSize(symbolSize), m_color(std::move(color)), m_edge(edge),
      m_radius(radius), m_fillOpacity(fillOpacity) {
    setFixedSize(sizeHint());
}

void SymbolTile::setFillColor(QColor color) {
    m_fillColor = std::move(color);
    update();
}

QSize SymbolTile::sizeHint() const {
    const int e = int(std::ceil(m_edge));
    return {e, e};
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, m_edge, m_edge);
    Painting::fillRounded(painter, r, m_radius,
                          Theme::withOpacity(m_fillColor.isValid() ? m_fillColor : m_color, m_fillOpacity));
    Symbols::paint(painter, r, m_symbol, m_color, m_symbolSize);
}

} // namespace qnt
