#pragma once

#include <QColor>
#include <QWidget>

#include <string>

namespace qnt {

// A symbol centred on a small rounded square: the leading mark of a list row or a sheet header.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    struct Look {
        std::string symbol;
        double symbolSize = 11;
        QColor colour;     // the symbol's colour
        QColor fill;       // the square's fill
        double side = 26;  // edge length of the square
        double radius = 7; // corner radius
    };
    explicit SymbolTile(Look look, QWidget* parent = nullptr);

    [[nodiscard]] const Look& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace qnt
