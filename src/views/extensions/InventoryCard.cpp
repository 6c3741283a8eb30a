/*
 * Draws a rounded panel behind a single content widget held in a margin-free column. A subclass
 * builds a content widget, may lay it out with column() and fill it through addRows(), which calls
 * addRow() once per item, then hands it to setContent(), which discards the widget shown before.
 */
#include "views/extensions/InventoryCard.h"

#include "views/controls/Widgets.h"
#include "views/style/Painting.h"
#include "views/style/Theme.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace qnt {

InventoryCard::InventoryCard(const QString& name, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    setObjectName(name);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QVBoxLayout* InventoryCard::column(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void InventoryCard::setContent(QWidget* content) {
    Widgets::discard(m_layout, m_content);
    m_content = content;
    Widgets::place(m_layout, m_content);
}

void InventoryCard::addRow(QVBoxLayout* column, QWidget* row, bool withDivider) {
    column->addWidget(row);
    if (withDivider) {
        column->addWidget(Widgets::insetDivider(44, row->parentWidget()));
    }
}

// Only the panel fill is painted, with no outline; the content widget draws over it inside the
// zero margins.
void InventoryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Painting::fillRounded(painter, QRectF(rect()), 12, Theme::panel());
}

} // namespace qnt
