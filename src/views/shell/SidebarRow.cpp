#include "views/shell/SidebarRow.h"

#include "views/controls/WordWrapLabel.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace qnt {

SidebarRow::SidebarRow(AppSection section, QWidget* parent) : SidebarRow(section, Look{}, parent) {}

SidebarRow::SidebarRow(AppSection section, Look look, QWidget* parent)
    : QAbstractButton(parent), m_section(section), m_look(look) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
    if (count == m_count) {
        return;
    }
    m_count = count;
    setAccessibleDescription(count);
    // The title's room, and so its lines, follow the count's width.
    updateGeometry();
    update();
}

namespace {

constexpr double kHighlightInset = 8; // the highlight's inset from the row's sides
constexpr double kContentInset = 8;   // the content's inset from the highlight's
constexpr double kSymbolWidth = 18;
constexpr double kSymbolGap = 9;
constexpr double kCountGap = 9;
constexpr double kVerticalPadding = 6;

QFont widestTitleFont() {
    return AppFont::make(12.5, AppFont::Weight::semibold);
}

} // namespace

QSize SidebarRow::sizeHint() const {
    // Measured at the row's width once it has one (and again when it changes), else at the
    // column's: a row not laid out yet is a hundred pixels wide, and would ask for many lines.
    const int measured = testAttribute(Qt::WA_Resized) ? width() : 200;
    return {180, heightForWidth(std::max(measured, leastWidth()))};
}

void SidebarRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

int SidebarRow::leastWidth() const {
    // The count's room is kept for three digits, so that a list loaded later does not widen it.
    const QFontMetricsF countMetrics(AppFont::make(9.5, m_look.countWeight));
    const double count =
        m_section == AppSection::apps
            ? std::max(countMetrics.horizontalAdvance(m_count), countMetrics.horizontalAdvance(QStringLiteral("000"))) +
                  kCountGap
            : 0;
    const double word = WordWrapLabel::widestWord(widestTitleFont(), qs(AppSections::title(m_section)));
    return int(std::ceil(2 * (kHighlightInset + kContentInset) + kSymbolWidth + kSymbolGap + word + 1 + count));
}

QSize SidebarRow::minimumSizeHint() const {
    // As tall as one line: the column gives each row the height of its lines at its width.
    return {leastWidth(), heightForWidth(QWIDGETSIZE_MAX)};
}

int SidebarRow::heightForWidth(int width) const {
    const QFontMetricsF m(widestTitleFont());
    const double lines = linesHeight(m, titleLines(width).size());
    return int(std::ceil(std::max(lines, QFontMetricsF(AppFont::make(12.5)).height()) + 2 * kVerticalPadding));
}

QFont SidebarRow::titleFont() const {
    return AppFont::make(12.5, isChecked() ? AppFont::Weight::semibold : AppFont::Weight::regular);
}

QStringList SidebarRow::titleLines(double width) const {
    return wrappedLines(widestTitleFont(), qs(AppSections::title(m_section)),
                        std::max(1.0, geometry(width, 0).title.width()));
}

SidebarRow::Geometry SidebarRow::geometry(double width, double height) const {
    const QRectF r = QRectF(0, 0, width, height).adjusted(kHighlightInset, 1, -kHighlightInset, -1);
    const QRectF c = r.adjusted(kContentInset, 0, -kContentInset, 0);
    double right = c.right();
    if (!m_count.isEmpty()) {
        right -= QFontMetricsF(AppFont::make(9.5, m_look.countWeight)).horizontalAdvance(m_count) + kCountGap;
    }
    const double left = c.left() + kSymbolWidth + kSymbolGap;
    return {c, QRectF(left, c.top(), std::max(0.0, right - left), c.height())};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(kHighlightInset, 1, -kHighlightInset, -1);
    const bool selected = isChecked();
    if (selected) {
        Painting::fillRounded(painter, r, 6, Theme::withOpacity(Theme::accent(), m_look.selectionOpacity));
    }
    const Geometry g = geometry(width(), height());
    const QRectF& c = g.content;
    const QFont font = titleFont();
    const QFontMetricsF m(font);
    // Broken where the chosen row's heavier type breaks, so that choosing a row changes neither
    // its lines nor its height.
    const QStringList lines = titleLines(width());
    // The symbol and the count stand beside the first line; the lines together are centred.
    const double block = linesHeight(m, lines.size());
    double top = c.top() + (c.height() - block) / 2;
    const QRectF firstLine(c.left(), top, c.width(), m.height());
    Symbols::paint(painter, QRectF(c.left(), top, kSymbolWidth, m.height()), AppSections::icon(m_section),
                   selected ? Theme::accent() : Theme::secondary(), 12.5);
    painter.setFont(font);
    painter.setPen(Theme::label());
    for (const QString& line : lines) {
        painter.drawText(QRectF(g.title.left(), top, g.title.width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        top += m.lineSpacing();
    }
    if (!m_count.isEmpty()) {
        painter.setFont(AppFont::make(9.5, m_look.countWeight));
        painter.setPen(Theme::tertiary());
        painter.drawText(firstLine, Qt::AlignRight | Qt::AlignVCenter, m_count);
    }
}

} // namespace qnt
