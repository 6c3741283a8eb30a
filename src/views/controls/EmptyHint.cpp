/*
 * A centred placeholder for an empty view: a symbol, a title and an optional subtitle stacked
 * inside a padding. sizeHint estimates the size from one-line widths capped at 420, allowing two
 * lines for the subtitle. paintEvent measures the wrapped heights at the actual width and centres
 * the whole stack vertically. The strings are translated each time they are measured or painted.
 */
#include "views/controls/EmptyHint.h"

#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace qnt {

namespace {
// The space left on each side around the stack.
constexpr double kPadding = 20;
// The gap between the symbol, the title and the subtitle.
constexpr double kSpacing = 8;
} // namespace

EmptyHint::EmptyHint(std::string icon, std::string title, std::optional<std::string> subtitle, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_title(std::move(title)), m_subtitle(std::move(subtitle)) {
    // Expands both ways so the hint fills the empty view and can centre itself in it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize EmptyHint::sizeHint() const {
    const QFontMetricsF iconMetrics(Symbols::font(26));
    const QFontMetricsF titleMetrics(AppFont::make(13, AppFont::Weight::medium));
    double h = iconMetrics.height() + kSpacing + titleMetrics.height();
    // Width is capped at 420 so that a long title asks to wrap in a column rather than to widen
    // the window.
    double w = std::min(420.0, titleMetrics.horizontalAdvance(translated(m_title)));
    if (m_subtitle) {
        const QFontMetricsF subMetrics(AppFont::make(11));
        // The size hint allows two lines of height for the subtitle.
        h += kSpacing + subMetrics.height() * 2;
        w = std::max(w, std::min(420.0, subMetrics.horizontalAdvance(translated(*m_subtitle))));
    }
    // For example, a 200-pixel title with no subtitle gives a hint 240 wide.
    return QSizeF(w + 2 * kPadding, h + 2 * kPadding).toSize();
}

void EmptyHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);

    const QFont titleFont = AppFont::make(13, AppFont::Weight::medium);
    const QFont subFont = AppFont::make(11);
    const QFontMetricsF iconMetrics(Symbols::font(26));
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);

    const QString title = translated(m_title);
    const QString subtitle = m_subtitle ? translated(*m_subtitle) : QString();
    // The title is the program's own sentence: it wraps, like the subtitle, where the area is too
    // narrow for it, and is never shortened.
    const QRectF titleBounds =
        titleMetrics.boundingRect(QRectF(0, 0, area.width(), 10000), Qt::AlignHCenter | Qt::TextWordWrap, title);
    QRectF subBounds;
    if (m_subtitle) {
        subBounds =
            subMetrics.boundingRect(QRectF(0, 0, area.width(), 10000), Qt::AlignHCenter | Qt::TextWordWrap, subtitle);
    }
    const double total =
        iconMetrics.height() + kSpacing + titleBounds.height() + (m_subtitle ? kSpacing + subBounds.height() : 0.0);
    // The stack is centred vertically. If it is taller than the area, it starts above the area's
    // top and overflows both ends equally.
    double y = area.top() + (area.height() - total) / 2;

    Symbols::paint(painter, QRectF(area.left(), y, area.width(), iconMetrics.height()), m_icon, Theme::tertiary(), 26);
    y += iconMetrics.height() + kSpacing;

    painter.setFont(titleFont);
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(area.left(), y, area.width(), titleBounds.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title);
    y += titleBounds.height() + kSpacing;

    if (m_subtitle) {
        painter.setFont(subFont);
        painter.setPen(Theme::tertiary());
        painter.drawText(QRectF(area.left(), y, area.width(), subBounds.height()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, subtitle);
    }
}

} // namespace qnt
