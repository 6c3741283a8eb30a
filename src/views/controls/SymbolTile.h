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
    SymbolTile(std::string symbol, double symbolSize, QColor color, double edge, double radius, double fillOpacity,
               QWidget* parent = nullptr);

    // Fills the square with another colour (at the same opacity) than the symbol's.
    void setFillColor(QColor color);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    double m_symbolSize;
    QColor m_color;
    QColor m_fillColor;
    double m_edge;
    double m_radius;
    double m_fillOpacity;
};

} // namespace qnt
