#include "views/shell/SidebarRow.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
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

QFont SidebarRow::titleFont() const {
    return AppFont::make(12.5, isChecked() ? AppFont::Weight::semibold : AppFont::Weight::regular);
}

SidebarRow::Geometry SidebarRow::geometry() const {
    const QRectF r = QRectF(rect()).adjusted(8, 1, -8, -1);
    const QRectF c = r.adjusted(8, 0, -8, 0);
    double right = c.right();
    if (!m_count.isEmpty()) {
        right -= QFontMetricsF(AppFont::make(9.5, m_look.countWeight)).horizontalAdvance(m_count) + 9;
    }
    const double left = c.left() + 18 + 9;
    return {c, QRectF(left, c.top(), std::max(0.0, right - left), c.height())};
}

bool SidebarRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString title = qs(AppSections::title(m_section));
        const QRectF room = geometry().title;
        if (QFontMetricsF(titleFont()).horizontalAdvance(title) > room.width()) {
            return Widgets::showWholeText(this, event, title);
        }
    }
    return QAbstractButton::event(event);
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 1, -8, -1);
    const bool selected = isChecked();
    if (selected) {
        Painting::fillRounded(painter, r, 6, Theme::withOpacity(Theme::accent(), m_look.selectionOpacity));
    }
    const Geometry g = geometry();
    const QRectF& c = g.content;
    Symbols::paint(painter, QRectF(c.left(), c.top(), 18, c.height()), AppSections::icon(m_section),
                   selected ? Theme::accent() : Theme::secondary(), 12.5);
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(Theme::label());
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter,
                     elided(QFontMetricsF(font), qs(AppSections::title(m_section)), Qt::ElideRight, g.title.width()));
    if (!m_count.isEmpty()) {
        painter.setFont(AppFont::make(9.5, m_look.countWeight));
        painter.setPen(Theme::tertiary());
        painter.drawText(c, Qt::AlignRight | Qt::AlignVCenter, m_count);
    }
}

} // namespace qnt
