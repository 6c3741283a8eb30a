#include "views/controls/Shrinking.h"

#include "views/controls/Widgets.h"
#include "views/style/EmojiText.h"
#include "views/style/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

const QString kEllipsis(QChar(0x2026));

} // namespace

QSize ShrinkingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int ellipsis = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(kEllipsis)));
    return {std::min(ellipsis + margins.left() + margins.right(), sizeHint().width()),
            QLabel::minimumSizeHint().height()};
}

bool ShrinkingLabel::shortened() const {
    return QFontMetricsF(font()).horizontalAdvance(text()) > contentsRect().width();
}

bool ShrinkingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shortened()) {
        return Widgets::showWholeText(this, event, text());
    }
    return QLabel::event(event);
}

void ShrinkingLabel::paintEvent(QPaintEvent* event) {
    if (!shortened()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect room = contentsRect();
    drawTextLine(painter, room, int(alignment()) | Qt::TextSingleLine,
                 elided(QFontMetricsF(font()), text(), Qt::ElideRight, room.width()));
}

ShrinkingToolButton::ShrinkingToolButton(QWidget* parent) : QToolButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShrinkingToolButton::setElideMode(Qt::TextElideMode mode) {
    m_elideMode = mode;
    updateGeometry();
    update();
}

QString ShrinkingToolButton::shownText() const {
    // "&&" shows as "&", and a lone "&" marks the next character as the mnemonic.
    QString shown;
    const QString all = text();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1Char('&') && i + 1 < all.size()) {
            ++i;
        }
        shown += all[i];
    }
    return shown;
}

double ShrinkingToolButton::textRoom() const {
    const double full = QFontMetricsF(font()).horizontalAdvance(shownText());
    // The style lays the button out for its size hint: what the width lacks of it, the text lacks.
    return full - std::max(0, sizeHint().width() - width());
}

bool ShrinkingToolButton::shortened() const {
    return width() < sizeHint().width() && !text().isEmpty();
}

QSize ShrinkingToolButton::minimumSizeHint() const {
    const QString shown = shownText();
    const QFontMetricsF metrics(font());
    const double full = metrics.horizontalAdvance(shown);
    // Shortened in the middle, it keeps its first and last character; a pixel more, for the
    // shortening's rounding, which would otherwise leave the ellipsis alone.
    const double least = metrics.horizontalAdvance(shown.left(1) + kEllipsis +
                                                   (m_elideMode == Qt::ElideMiddle ? shown.right(1) : QString())) +
                         1;
    const QSize hint = sizeHint();
    return {int(std::ceil(hint.width() - std::max(0.0, full - least))), hint.height()};
}

bool ShrinkingToolButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shortened()) {
        return Widgets::showWholeText(this, event, shownText());
    }
    return QToolButton::event(event);
}

void ShrinkingToolButton::paintEvent(QPaintEvent* event) {
    const QString shown =
        shortened() ? elided(QFontMetricsF(font()), shownText(), m_elideMode, std::max(0.0, textRoom())) : shownText();
    const bool pictures = !emojiLine(shown, font()).formats.isEmpty();
    if (!shortened() && !pictures) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (!pictures) {
        option.text = QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&"));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        return;
    }
    // The style sets an emoji in pieces where its parts come from different fonts: it draws the
    // button, and the text goes where it would set it, centred in the button's face.
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    drawTextLine(painter, QRectF(style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this)),
                 Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace qnt
