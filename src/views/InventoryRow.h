#pragma once

#include "views/RowText.h"
#include "views/SymbolTile.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace qnt {

// One row of an inventory list: the symbol tile, the text column, then (after a flexible space)
// an optional status text and the row's controls, in the order they are added.
class InventoryRow : public QWidget {
    Q_OBJECT
public:
    InventoryRow(SymbolTile::Look tile, std::vector<RowText::Line> lines, double lineSpacing, double verticalPadding,
                 QWidget* parent = nullptr);

    // A plain status text after the flexible space (before any control).
    void setStatus(const QString& text, const QFont& font, const QColor& colour);
    // Appends a control (or any widget) at the trailing end; the row takes it over.
    void addTrailing(QWidget* widget);

    [[nodiscard]] RowText* text() const { return m_text; }
    [[nodiscard]] QString status() const;

private:
    QHBoxLayout* m_layout;
    RowText* m_text;
    QLabel* m_status = nullptr;
};

} // namespace qnt
