/*
 * Builds one list row from left to right in a horizontal layout: a tinted symbol tile, a RowText
 * column that takes all spare width, and then, in call order, the status label and any trailing
 * controls. The row keeps its layout so that later calls can append to it.
 */
#include "views/extensions/InventoryRow.h"

#include "views/controls/IconButton.h"
#include "views/controls/SymbolTile.h"
#include "views/controls/Widgets.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

#include <utility>

namespace qnt {

InventoryRow::InventoryRow(Tile tile, std::vector<RowText::Line> lines, double lineSpacing, double verticalPadding,
                           QWidget* parent)
    : QWidget(parent) {
    m_layout = new QHBoxLayout(this);
    // The vertical padding is truncated to whole pixels, so 7.6 gives 7 above and below.
    const int padV = int(verticalPadding);
    m_layout->setContentsMargins(14, padV, 14, padV);
    m_layout->setSpacing(10);
    auto* mark = new SymbolTile(std::move(tile.symbol), tile.size, tile.color, 26, 7, 0.1, this);
    mark->setFillColor(tile.fill);
    m_layout->addWidget(mark, 0, Qt::AlignVCenter);
    auto* text = new RowText(std::move(lines), lineSpacing, 5, this);
    text->setObjectName(QStringLiteral("text"));
    // Stretch factor 1 makes the text absorb the spare width, which is what pushes every later
    // widget to the trailing edge.
    m_layout->addWidget(text, 1, Qt::AlignVCenter);
}

void InventoryRow::setStatus(const QString& text, const QFont& font, const QColor& color) {
    // The first call creates the label at the current end of the layout, so it lands after any
    // control already added; later calls only restyle it in place.
    if (!m_status) {
        m_status = Widgets::label(text, font, color, this);
        m_status->setObjectName(QStringLiteral("status"));
        m_layout->addWidget(m_status, 0, Qt::AlignVCenter);
        return;
    }
    m_status->setText(text);
    m_status->setFont(font);
    Widgets::setColor(m_status, color);
}

void InventoryRow::addTrailing(QWidget* widget) {
    widget->setParent(this);
    m_layout->addWidget(widget, 0, Qt::AlignVCenter);
}

void InventoryRow::addIconButton(std::string symbol, const std::string& help, const QString& name,
                                 std::function<void()> action) {
    auto* button = new IconButton(std::move(symbol), help, Theme::secondary(), this);
    button->setObjectName(name);
    // The row is the connection context, so the action is dropped together with the row.
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    addTrailing(button);
}

} // namespace qnt
