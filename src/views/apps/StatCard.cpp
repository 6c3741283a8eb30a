/*
 * Lays out and paints a card of title, value and detail. heightForWidth measures with the same
 * fonts, padding, gaps and wrapping that paintEvent draws with, so the height the layout reserves
 * matches what is painted. setValue stores the new strings and asks the layout to measure again
 * before it repaints. The value line always takes the height of the full-size value font, even
 * when the drawn value shrinks, so shrinking never changes the card's height.
 */
#include "views/apps/StatCard.h"

#include "views/controls/Widgets.h"
#include "views/controls/WordWrapLabel.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {

// Padding inside the frame; each width measurement subtracts kPadX twice.
constexpr double kPadX = 11;
constexpr double kPadY = 9;
constexpr double kValueSize = 15;

QFont titleFont() {
    return AppFont::make(9.5);
}
QFont valueFont(double size) {
    return AppFont::make(size, AppFont::Weight::semibold, AppFont::Design::rounded);
}
QFont detailFont() {
    return AppFont::make(9);
}

} // namespace

StatCard::StatCard(std::string title, QWidget* parent) : QWidget(parent), m_title(std::move(title)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets a narrow card grow taller as its title and detail wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatCard::setValue(const QString& value, const std::string& detail) {
    m_value = value;
    m_detail = detail;
    // updateGeometry is needed because a new detail may wrap to a different number of lines and so
    // change the height.
    updateGeometry();
    update();
}

QString StatCard::detail() const {
    return translated(m_detail);
}

QSize StatCard::sizeHint() const {
    // Before the first layout, width() is 0, so the height is measured at the preferred width of
    // 160.
    return QSize(160, heightForWidth(width() > 0 ? width() : 160));
}

int StatCard::heightForWidth(int width) const {
    // Clamped to 1 so the wrap width stays positive when the card is narrower than its padding.
    const double room = std::max(1.0, width - 2 * kPadX);
    const qsizetype titleLines = wrappedLines(titleFont(), translated(m_title), room).size();
    const qsizetype detailLines = wrappedLines(detailFont(), detail(), room).size();
    // The two +2 terms are the gaps paintEvent adds after the title and after the value line.
    const double height = linesHeight(QFontMetricsF(titleFont()), titleLines) + 2 +
                          QFontMetricsF(valueFont(kValueSize)).height() + 2 +
                          linesHeight(QFontMetricsF(detailFont()), detailLines) + 2 * kPadY;
    return int(std::ceil(height));
}

QString StatCard::shortenedValue() const {
    const double room = width() - 2 * kPadX;
    // Measures at the smallest size the value may shrink to: if even three quarters of the size is
    // too wide, paintEvent elides it, so the whole value is returned for the tooltip.
    return QFontMetricsF(valueFont(kValueSize * 0.75)).horizontalAdvance(m_value) > room ? m_value : QString();
}

bool StatCard::event(QEvent* event) {
    // A tooltip set on the card takes precedence; the whole value is offered only when none is set
    // and the value is cut.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (const QString whole = shortenedValue(); !whole.isEmpty()) {
            return Widgets::showWholeText(this, event, whole);
        }
    }
    return QWidget::event(event);
}

QSize StatCard::minimumSizeHint() const {
    const double words = std::max(WordWrapLabel::widestWord(titleFont(), translated(m_title)),
                                  WordWrapLabel::widestWord(detailFont(), detail()));
    // Never narrower than the widest word of the title or detail plus padding, and never under 60.
    // Example: a widest word of 40 gives ceil(40 + 1 + 22) = 63.
    const int width = std::max(60, int(std::ceil(words + 1 + 2 * kPadX)));
    return QSize(width, heightForWidth(width));
}

void StatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Painting::fillRounded(painter, rect(), 9, Theme::panel());
    Painting::strokeInside(painter, rect(), 9, Theme::withOpacity(Theme::separator(), 0.4), 0.7);

    const QRectF inner = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const auto drawLines = [&](const QFont& font, const QString& text, double& y) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        for (const QString& line : wrappedLines(font, text, std::max(1.0, inner.width()))) {
            painter.drawText(QRectF(inner.left(), y, inner.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            y += metrics.lineSpacing();
        }
        y += metrics.height() - metrics.lineSpacing();
    };
    double y = inner.top();
    painter.setPen(Theme::tertiary());
    drawLines(titleFont(), translated(m_title), y);
    y += 2;

    const QFontMetricsF fullValue(valueFont(kValueSize));
    // Shrink in small steps down to three quarters before cutting the value.
    double size = kValueSize;
    // Example: at 15 the value is too wide, so it tries 14.5, 14 and on down, and stops at 11.25
    // at the least; only then is the value elided.
    while (size > kValueSize * 0.75 && QFontMetricsF(valueFont(size)).horizontalAdvance(m_value) > inner.width()) {
        size = std::max(kValueSize * 0.75, size - 0.5);
    }
    const QFont font = valueFont(size);
    const QFontMetricsF valueMetrics(font);
    painter.setFont(font);
    painter.setPen(Theme::label());
    // The rect keeps the full-size height, so the detail sits where heightForWidth placed it.
    painter.drawText(QRectF(inner.left(), y, inner.width(), fullValue.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(valueMetrics, m_value, Qt::ElideRight, inner.width()));
    y += fullValue.height() + 2;

    painter.setPen(Theme::tertiary());
    drawLines(detailFont(), detail(), y);
}

} // namespace qnt
