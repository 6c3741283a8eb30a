#include "views/shell/SidebarRow.h"

#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/style/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qnt {

SidebarRow::SidebarRow(AppSection section, QWidget* parent) : SidebarRow(section, Look{}, parent) {}

SidebarRow::SidebarRow(AppSection section, Look look, QWidget* parent)
    : QAbstractButton(parent), m_section(section), m_look(look) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qs(AppSections::title(section)));
    setCheckable(true);
}

void SidebarRow::setSelected(bool selected) {
    setChecked(selected);
    update();
}

void SidebarRow::nextCheckState() {
    // The row shows the state's section: a click asks for the section, and the owner checks the
    // row once the state has it.
}

void SidebarRow::setCount(const QString& count) {
    m_count = count;
    setAccessibleDescription(count);
    update();
}

QSize SidebarRow::sizeHint() const {
    const QFontMetricsF m(AppFont::make(12.5));
    return {180, int(std::ceil(m.height() + 12))};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 1, -8, -1);
    const bool selected = isChecked();
    if (selected) {
        Painting::fillRounded(painter, r, 6, Theme::withOpacity(Theme::accent(), m_look.selectionOpacity));
    }
    const QRectF c = r.adjusted(8, 0, -8, 0);
    Symbols::paint(painter, QRectF(c.left(), c.top(), 18, c.height()), AppSections::icon(m_section),
                   selected ? Theme::accent() : Theme::secondary(), 12.5);
    const QFont titleFont = AppFont::make(12.5, selected ? AppFont::Weight::semibold : AppFont::Weight::regular);
    painter.setFont(titleFont);
    painter.setPen(Theme::label());
    painter.drawText(QRectF(c.left() + 18 + 9, c.top(), c.width() - 27, c.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     qs(AppSections::title(m_section)));
    if (!m_count.isEmpty()) {
        painter.setFont(AppFont::make(9.5, m_look.countWeight));
        painter.setPen(Theme::tertiary());
        painter.drawText(c, Qt::AlignRight | Qt::AlignVCenter, m_count);
    }
}

} // namespace qnt
