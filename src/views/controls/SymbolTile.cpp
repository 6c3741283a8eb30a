#include "views/controls/SymbolTile.h"

#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Theme.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace qnt {

SymbolTile::SymbolTile(std::string symbol, double symbolSize, QColor colour, double edge, double radius,
                       double fillOpacity, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_symbolSize(symbolSize), m_colour(std::move(colour)), m_edge(edge),
      m_radius(radius), m_fillOpacity(fillOpacity) {
    setFixedSize(sizeHint());
}

void SymbolTile::setFillColour(QColor colour) {
    m_fillColour = std::move(colour);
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
                          Theme::withOpacity(m_fillColour.isValid() ? m_fillColour : m_colour, m_fillOpacity));
    Symbols::paint(painter, r, m_symbol, m_colour, m_symbolSize);
}

} // namespace qnt
