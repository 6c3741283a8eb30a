#include "views/shell/StatusCard.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <utility>

namespace qnt {

namespace {

constexpr double kPadding = 10;
constexpr double kChevronWidth = 10;
constexpr double kNoteGap = 6;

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
    return {0, sizeHint().height()};
}

int StatusCard::heightForWidth(int width) const {
    return int(std::ceil(contentHeight(width)));
}

QRectF StatusCard::contentRect(const QRectF& bounds) {
    // The panel's hairline is drawn half a pixel inside the edge; the content keeps its padding
    // from that line.
    return bounds.adjusted(0.5 + kPadding, 0.5 + kPadding, -0.5 - kPadding, -0.5 - kPadding);
}

double StatusCard::contentHeight(double width) const {
    const QFontMetricsF tm(titleFont());
    const QFontMetricsF sm(smallFont());
    // The note is measured at the width it is drawn at: a pixel more, and a line can fit that
    // wraps when drawn.
    const QRectF c = contentRect(QRectF(0, 0, width, 0));
    m_measuredNote = m_content().note;
    const QRectF bounds = sm.boundingRect(QRectF(0, 0, c.width(), 1e6), Qt::TextWordWrap, qs(m_measuredNote));
    return 1 + 2 * kPadding + tm.height() + kNoteGap + bounds.height();
}

double StatusCard::titleRoom(const Content& content) const {
    const double inner = contentRect(rect()).width();
    const double trailing = m_chevron ? kChevronWidth + 6 : 0;
    // Long translations of the title give way to the status text instead of running into it.
    return inner - 12 - trailing - QFontMetricsF(smallFont()).horizontalAdvance(qs(content.status)) - 6;
}

bool StatusCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const Content content = m_content();
        const QString title = qs(content.title);
        if (QFontMetricsF(titleFont()).horizontalAdvance(title) > titleRoom(content)) {
            return Widgets::showWholeText(this, event, title);
        }
    }
    return QAbstractButton::event(event);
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
    if (content.note != m_measuredNote) {
        // The note changed since the card was measured (access granted meanwhile): it takes the
        // height of the new note.
        updateGeometry();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::fillRounded(painter, r, 9, Theme::withOpacity(Theme::panel(), 0.7));
    Painting::strokeInside(painter, r, 9, Theme::withOpacity(Theme::separator(), 0.45), 0.7);
    const QRectF c = contentRect(rect());
    const QFontMetricsF tm(titleFont());
    const QFontMetricsF sm(smallFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.positive ? Theme::positive() : Theme::warning());
    painter.drawEllipse(QRectF(c.left(), c.top() + tm.height() / 2 - 3, 6, 6));

    const double trailing = m_chevron ? kChevronWidth + 6 : 0;
    const QString status = qs(content.status);
    const double titleWidth = titleRoom(content);
    painter.setFont(titleFont());
    painter.setPen(Theme::label());
    painter.drawText(QRectF(c.left() + 12, c.top(), titleWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(tm, qs(content.title), Qt::ElideRight, titleWidth));
    if (m_chevron) {
        Symbols::paint(painter, QRectF(c.right() - kChevronWidth, c.top(), kChevronWidth, tm.height()), "chevron.right",
                       Theme::tertiary(), 8);
    }
    painter.setFont(smallFont());
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(c.left(), c.top(), c.width() - trailing, tm.height()), Qt::AlignRight | Qt::AlignVCenter,
                     status);
    painter.setPen(content.noteColor);
    painter.drawText(QRectF(c.left(), c.top() + tm.height() + kNoteGap, c.width(), c.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, qs(content.note));
}

} // namespace qnt
