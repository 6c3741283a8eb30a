#pragma once

#include "views/extensions/RowText.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace qnt {

// One row of an inventory list: the symbol tile, the text column, then (after a flexible space)
// an optional status text and the row's controls, in the order they are added.
class InventoryRow : public QWidget {
    Q_OBJECT
public:
    // The leading tile: the symbol in its colour on a square of the fill colour at opacity 0.1.
    struct Tile {
        std::string symbol;
        double size = 11;
        QColor color;
        QColor fill;
    };
    InventoryRow(Tile tile, std::vector<RowText::Line> lines, double lineSpacing, double verticalPadding,
                 QWidget* parent = nullptr);

    // A plain status text after the flexible space (before any control).
    void setStatus(const QString& text, const QFont& font, const QColor& color);
    // Appends a control (or any widget) at the trailing end; the row takes it over.
    void addTrailing(QWidget* widget);
    // Appends an icon button in the secondary tint with the translated tooltip, found by its
    // object name; a click runs the action.
    void addIconButton(std::string symbol, const std::string& help, const QString& name, std::function<void()> action);

private:
    QHBoxLayout* m_layout;
    QLabel* m_status = nullptr;
};

} // namespace qnt
