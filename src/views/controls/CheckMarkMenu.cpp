#include "views/controls/CheckMarkMenu.h"

#include "views/style/Symbols.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

// The mark's design size: a little under the menu's text, as the platform's menus draw it.
constexpr double kMarkSize = 12;

QPixmap markPixmap(const QColor& color, int side, double ratio) {
    QPixmap pixmap(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Symbols::paint(painter, QRectF(0, 0, side, side), "checkmark", color, kMarkSize);
    return pixmap;
}

} // namespace

CheckMarkMenu::CheckMarkMenu(QWidget* parent) : QMenu(parent) {}

void CheckMarkMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (option->checkType == QStyleOptionMenuItem::NotCheckable) {
        return;
    }
    // The mark takes the place of the item's icon, which the style draws in the column it keeps
    // for check indicators; an item that is not checkable draws as the style has it.
    const bool checked = option->checked;
    option->checkType = QStyleOptionMenuItem::NotCheckable;
    option->checked = false;
    option->icon = checked ? checkMark(option->palette) : QIcon();
}

QIcon CheckMarkMenu::checkMark(const QPalette& palette) const {
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor highlighted = palette.color(QPalette::Active, QPalette::HighlightedText);
    if (m_mark.isNull() || text != m_markText || highlighted != m_markHighlighted) {
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        // Drawn at twice the size, so that it stays sharp on a high-density screen.
        const double ratio = std::max(2.0, devicePixelRatioF());
        m_mark = QIcon();
        m_mark.addPixmap(markPixmap(text, side, ratio), QIcon::Normal);
        // The item under the pointer draws its title in the highlighted text colour.
        m_mark.addPixmap(markPixmap(highlighted, side, ratio), QIcon::Active);
        m_markText = text;
        m_markHighlighted = highlighted;
    }
    return m_mark;
}

} // namespace qnt
