#include "views/controls/Shrinking.h"

#include "views/controls/Widgets.h"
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
    painter.drawText(room, int(alignment()) | Qt::TextSingleLine,
                     elided(QFontMetricsF(font()), text(), Qt::ElideRight, room.width()));
}

ShrinkingToolButton::ShrinkingToolButton(QWidget* parent) : QToolButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

double ShrinkingToolButton::textRoom() const {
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
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shortened()) {
        return Widgets::showWholeText(this, event, text());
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
