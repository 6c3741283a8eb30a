#include "views/controls/Shrinking.h"

#include "views/style/Text.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

const QString kEllipsis(QChar(0x2026));

// Shows text as the tooltip of widget when its own tooltip is empty; whether it was shown.
bool showWhole(QWidget* widget, QEvent* event, const QString& text) {
    if (event->type() != QEvent::ToolTip || !widget->toolTip().isEmpty()) {
        return false;
    }
    // Never read as markup, whatever the text holds.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Qt::convertFromPlainText(text), widget,
                       widget->rect());
    return true;
}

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
    if (event->type() == QEvent::ToolTip && shortened() && showWhole(this, event, text())) {
        return true;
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
    painter.drawText(room, int(alignment()) | Qt::TextSingleLine,
                     elided(QFontMetricsF(font()), text(), Qt::ElideRight, room.width()));
}

ShrinkingToolButton::ShrinkingToolButton(QWidget* parent) : QToolButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

double ShrinkingToolButton::textRoom() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const double full = QFontMetricsF(font()).horizontalAdvance(text());
    // The style lays the button out for its size hint: what the width lacks of it, the text lacks.
    return full - std::max(0, sizeHint().width() - width());
}

bool ShrinkingToolButton::shortened() const {
    return width() < sizeHint().width() && !text().isEmpty();
}

QSize ShrinkingToolButton::minimumSizeHint() const {
    const double full = QFontMetricsF(font()).horizontalAdvance(text());
    const double least = QFontMetricsF(font()).horizontalAdvance(text().left(1) + kEllipsis);
    const QSize hint = sizeHint();
    return {int(std::ceil(hint.width() - std::max(0.0, full - least))), hint.height()};
}

bool ShrinkingToolButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && shortened() && showWhole(this, event, text())) {
        return true;
    }
    return QToolButton::event(event);
}

void ShrinkingToolButton::paintEvent(QPaintEvent* event) {
    if (!shortened()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text = elided(QFontMetricsF(font()), text(), Qt::ElideRight, std::max(0.0, textRoom()));
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

} // namespace qnt
