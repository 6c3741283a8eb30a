#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace qnt {

// A symbol centred on a rounded square of its own colour at a low opacity: the icon tiles of
// list rows and sheet headers.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    SymbolTile(std::string symbol, double symbolSize, QColor colour, double edge, double radius, double fillOpacity,
               QWidget* parent = nullptr);

    // Fills the square with another colour (at the same opacity) than the symbol's.
    void setFillColour(QColor colour);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    double m_symbolSize;
    QColor m_colour;
    QColor m_fillColour;
    double m_edge;
    double m_radius;
    double m_fillOpacity;
};

} // namespace qnt
