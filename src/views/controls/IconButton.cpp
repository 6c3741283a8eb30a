/*
 * A fixed 26 by 26 button that paints a symbol in its tint. Enter and leave events track whether
 * the pointer is over it, and while it is, a faint rounded highlight is drawn under the symbol.
 */
#include "views/controls/IconButton.h"

#include "views/controls/Widgets.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QPainter>

#include <utility>

namespace qnt {

IconButton::IconButton(std::string icon, const std::string& help, QColor tint, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_tint(std::move(tint)) {
    Widgets::setPlainToolTip(this, translated(help));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // With no focus policy, clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

QSize IconButton::sizeHint() const {
    return {26, 26};
}

void IconButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, 26, 26);
    if (m_hovering) {
        Painting::fillRounded(painter, r, 6, Theme::withOpacity(Theme::label(), 0.07));
    }
    // A disabled button shows its own tint at 40 percent opacity rather than switching to a
    // separate colour.
    Symbols::paint(painter, r, m_icon, isEnabled() ? m_tint : Theme::withOpacity(m_tint, 0.4), 11.5);
}

} // namespace qnt
