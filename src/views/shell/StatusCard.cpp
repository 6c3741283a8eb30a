#include "views/shell/StatusCard.h"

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
#include <utility>

namespace qnt {

namespace {

constexpr double kPadding = 10;
constexpr double kChevronWidth = 10;
constexpr double kNoteGap = 6;
constexpr double kDotRoom = 12; // the dot and the gap after it, before the title

QFont titleFont() {
    return AppFont::make(10.5, AppFont::Weight::medium);
}
QFont smallFont() {
    return AppFont::make(9.5);
}

} // namespace

StatusCard::StatusCard(std::function<Content()> content, bool chevron, QWidget* parent)
    : QAbstractButton(parent), m_content(std::move(content)), m_chevron(chevron) {
    // As tall as the note's lines at the width the card is given (heightForWidth), not fixed at
    // the height of its size hint.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_chevron) {
        setCursor(Qt::PointingHandCursor);
    }
}

QSize StatusCard::sizeHint() const {
    return {180, heightForWidth(width() > 0 ? width() : 180)};
}

QSize StatusCard::minimumSizeHint() const {
    // The title's longest word beside the dot, with the state below it, and the note's longest word.
    const Content content = m_content();
    const double inner = std::max({kDotRoom + WordWrapLabel::widestWord(titleFont(), qs(content.title)),
                                   WordWrapLabel::widestWord(smallFont(), qs(content.note)), stateWidth(content)});
    const int width = int(std::ceil(inner + 1 + 2 * (0.5 + kPadding)));
    return {width, heightForWidth(width)};
}

int StatusCard::heightForWidth(int width) const {
    return int(std::ceil(contentHeight(width)));
}

QRectF StatusCard::contentRect(const QRectF& bounds) {
    // The panel's hairline is drawn half a pixel inside the edge; the content keeps its padding
    // from that line.
    return bounds.adjusted(0.5 + kPadding, 0.5 + kPadding, -0.5 - kPadding, -0.5 - kPadding);
}

double StatusCard::stateWidth(const Content& content) const {
    return QFontMetricsF(smallFont()).horizontalAdvance(qs(content.status)) + (m_chevron ? 6 + kChevronWidth : 0);
}

StatusCard::TitleLayout StatusCard::titleLayout(const Content& content, double width) const {
    const QFontMetricsF tm(titleFont());
    const QString title = qs(content.title);
    const double inner = contentRect(QRectF(0, 0, width, 0)).width() - kDotRoom;
    TitleLayout layout;
    // Beside the state, unless a word of the title is wider than the room that leaves, or the title
    // takes fewer lines with the state on a line of its own below it.
    layout.room = inner - stateWidth(content) - 6;
    layout.lines = wrappedLines(titleFont(), title, std::max(1.0, layout.room));
    const QStringList alone = wrappedLines(titleFont(), title, std::max(1.0, inner));
    if (WordWrapLabel::widestWord(titleFont(), title) > layout.room || alone.size() + 1 < layout.lines.size()) {
        layout.room = inner;
        layout.lines = alone;
        layout.stateBelow = true;
    }
    layout.height = linesHeight(tm, layout.lines.size()) + (layout.stateBelow ? tm.lineSpacing() : 0);
    return layout;
}

double StatusCard::contentHeight(double width) const {
    const QFontMetricsF sm(smallFont());
    const Content content = m_content();
    // The note is measured at the width it is drawn at: a pixel more, and a line can fit that
    // wraps when drawn.
    const QRectF c = contentRect(QRectF(0, 0, width, 0));
    m_measuredNote = content.note;
    m_measuredTitle = content.title;
    const QRectF bounds = sm.boundingRect(QRectF(0, 0, c.width(), 1e6), Qt::TextWordWrap, qs(m_measuredNote));
    return 1 + 2 * kPadding + titleLayout(content, width).height + kNoteGap + bounds.height();
}

void StatusCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The size hint, which the window's least height is made of, follows the width.
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

void StatusCard::paintEvent(QPaintEvent*) {
    const Content content = m_content();
    if (content.note != m_measuredNote || content.title != m_measuredTitle) {
        // The texts changed since the card was measured (access granted meanwhile): it takes the
        // height of the new ones.
        updateGeometry();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::fillRounded(painter, r, 9, Theme::withOpacity(Theme::panel(), 0.7));
    Painting::strokeInside(painter, r, 9, Theme::withOpacity(Theme::separator(), 0.45), 0.7);
    const QRectF c = contentRect(rect());
    const QFontMetricsF tm(titleFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.positive ? Theme::positive() : Theme::warning());
    painter.drawEllipse(QRectF(c.left(), c.top() + tm.height() / 2 - 3, 6, 6));

    const TitleLayout title = titleLayout(content, width());
    painter.setFont(titleFont());
    painter.setPen(Theme::label());
    double top = c.top();
    for (const QString& line : title.lines) {
        painter.drawText(QRectF(c.left() + kDotRoom, top, title.room, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        top += tm.lineSpacing();
    }
    // The state at the right of the title's first line, or of a line of its own below the title.
    const double stateTop = title.stateBelow ? top : c.top();
    const double trailing = m_chevron ? kChevronWidth + 6 : 0;
    if (m_chevron) {
        Symbols::paint(painter, QRectF(c.right() - kChevronWidth, stateTop, kChevronWidth, tm.height()),
                       "chevron.right", Theme::tertiary(), 8);
    }
    painter.setFont(smallFont());
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(c.left(), stateTop, c.width() - trailing, tm.height()), Qt::AlignRight | Qt::AlignVCenter,
                     qs(content.status));
    painter.setPen(content.noteColor);
    painter.drawText(QRectF(c.left(), c.top() + title.height + kNoteGap, c.width(), c.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qs(content.note));
}

} // namespace qnt
