/*
 * Keeps the platform style and replaces three things. Check box and radio marks, including the
 * ticks in item views, are painted by drawCheckBox and drawRadioMark. Both read the option's state
 * through markState and draw into the square that markRect gives. paintTickBox builds a bare
 * option so rows that paint their own tick box get the same mark. Item text goes first to
 * drawTextWithPictures and falls back to the proxy's drawing when that declines. A non-editable
 * combo box label is elided to its real room. install must run once the application exists, since
 * it sets the style and adjusts the application font.
 */
#include "views/style/ControlStyle.h"

#include "views/style/EmojiText.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include <algorithm>

namespace qnt {

namespace {

// The outline of an empty mark: strong enough for a contrast of at least 3:1 with the window and
// the field colours of both appearances.
QColor outlineColor() {
    return Theme::withOpacity(Theme::label(), 0.55);
}

// The option's state flags a mark depends on; partial is the tristate middle value
// (State_NoChange).
struct MarkState {
    bool on = false;
    bool partial = false;
    bool pressed = false;
    bool focused = false;
    bool enabled = true;
};

MarkState markState(const QStyleOption& option) {
    MarkState s;
    s.on = option.state.testFlag(QStyle::State_On);
    s.partial = option.state.testFlag(QStyle::State_NoChange);
    s.pressed = option.state.testFlag(QStyle::State_Sunken);
    // Focus shows only when it came from the keyboard, so clicking a box does not leave a focus
    // outline on it.
    s.focused =
        option.state.testFlag(QStyle::State_HasFocus) && option.state.testFlag(QStyle::State_KeyboardFocusChange);
    s.enabled = option.state.testFlag(QStyle::State_Enabled);
    return s;
}

// The mark's square, whole pixels apart from the half-pixel shift that keeps a one-pixel outline
// sharp.
QRectF markRect(const QRect& rect) {
    // A rect of 20×16 gives side 16 and a square at x+2, y+0, which the half-pixel shift turns
    // into a 15×15 square at x+2.5, y+0.5.
    const int side = std::min(rect.width(), rect.height());
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    return QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5);
}

void drawCheckBox(const QStyleOption& option, QPainter& painter) {
    const MarkState s = markState(option);
    const QRectF r = markRect(option.rect);
    // At least 2 pixels; a 15-pixel square gets 15 × 0.22 = 3.3.
    const double radius = std::max(2.0, r.width() * 0.22);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled mark keeps its shape and colours and is dimmed as a whole.
    painter.setOpacity(s.enabled ? 1.0 : 0.45);
    if (s.on || s.partial) {
        // Pressed darkens the accent, dividing its value by 1.15.
        const QColor fill = s.pressed ? Theme::accent().darker(115) : Theme::accent();
        // Focus swaps the fill-coloured edge for a slightly wider one in the label colour, which
        // stands out against the accent.
        painter.setPen(s.focused ? QPen(Theme::label(), 1.2) : QPen(fill, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, radius, radius);
        // The stroke is 13% of the square and never under 1.5 pixels: 1.95 for a 15-pixel square.
        QPen mark(Qt::white, std::max(1.5, r.width() * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        if (s.partial) {
            // The partial state is a dash across the middle 46% of the square.
            painter.drawLine(QPointF(r.left() + r.width() * 0.27, r.center().y()),
                             QPointF(r.right() - r.width() * 0.27, r.center().y()));
        } else {
            QPainterPath tick;
            // The tick's three points as fractions of the square, so it scales with the indicator
            // size.
            tick.moveTo(r.left() + r.width() * 0.24, r.top() + r.height() * 0.53);
            tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.71);
            tick.lineTo(r.left() + r.width() * 0.77, r.top() + r.height() * 0.30);
            painter.drawPath(tick);
        }
    } else {
        // An empty box is filled with the panel colour, or with a faint label tint while pressed.
        painter.setBrush(s.pressed ? Theme::withOpacity(Theme::label(), 0.12) : QBrush(Theme::panel()));
        painter.setPen(QPen(s.focused ? Theme::accent() : outlineColor(), s.focused ? 1.5 : 1));
        painter.drawRoundedRect(r, radius, radius);
    }
    painter.restore();
}

void drawRadioMark(const QStyleOption& option, QPainter& painter) {
    const MarkState s = markState(option);
    const QRectF r = markRect(option.rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(s.enabled ? 1.0 : 0.45);
    if (s.on) {
        const QColor fill = s.pressed ? Theme::accent().darker(115) : Theme::accent();
        painter.setPen(s.focused ? QPen(Theme::label(), 1.2) : QPen(fill, 1));
        painter.setBrush(fill);
        painter.drawEllipse(r);
        // The inner dot is 38% of the mark: 5.7 pixels in a 15-pixel circle.
        const double dot = r.width() * 0.38;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(r.center().x() - dot / 2, r.center().y() - dot / 2, dot, dot));
    } else {
        painter.setBrush(s.pressed ? Theme::withOpacity(Theme::label(), 0.12) : QBrush(Theme::panel()));
        painter.setPen(QPen(s.focused ? Theme::accent() : outlineColor(), s.focused ? 1.5 : 1));
        painter.drawEllipse(r);
    }
    painter.restore();
}

} // namespace

ControlStyle::ControlStyle() = default;

void ControlStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                                const QString& text, QPalette::ColorRole textRole) const {
    // The pen is restored before falling back, so the proxy style sees the caller's pen and not
    // the role colour set here.
    const QPen pen = painter->pen();
    if (textRole != QPalette::NoRole) {
        // Only the colour comes from the role; the caller's pen width is kept.
        painter->setPen(QPen(palette.brush(textRole), pen.widthF()));
    }
    const bool drawn = drawTextWithPictures(*painter, QRectF(rect), flags, text);
    painter->setPen(pen);
    // Declined: no emoji, a mnemonic ampersand, or a text that would not fit laid out this way.
    if (!drawn) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }
}

void ControlStyle::install() {
    QApplication::setStyle(new ControlStyle());
    // The toolkit's own texts (text fields, menus, tips, the folder panel's lists) are set in the
    // application's font: it takes the colour emoji font first among its fallbacks, as the
    // interface fonts do, rather than a black-and-white symbol font.
    QFont font = QApplication::font();
    // Checked so that a second call does not wrap the font again.
    if (!font.families().contains(QString::fromLatin1(kEmojiFamily))) {
        // By the face it resolves to: a generic name ("Sans Serif") matches no face in a list of
        // families, which would then start with the emoji font, digits and spaces and all.
        font.setFamilies({QFontInfo(font).family(), QString::fromLatin1(kEmojiFamily)});
        QApplication::setFont(font);
    }
}

void ControlStyle::paintTickBox(QPainter& painter, const QRectF& area, bool ticked, bool enabled) {
    // The style's indicator size, shrunk to the smaller side of area: an indicator metric of 16 in
    // a 12-pixel-high area gives a 12-pixel box.
    const double side =
        std::min({double(QApplication::style()->pixelMetric(PM_IndicatorWidth)), area.width(), area.height()});
    QStyleOption option;
    option.rect = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side).toRect();
    option.state = QStyle::State_None;
    // Neither pressed nor focused, since those flags stay clear.
    option.state.setFlag(QStyle::State_On, ticked);
    option.state.setFlag(QStyle::State_Off, !ticked);
    option.state.setFlag(QStyle::State_Enabled, enabled);
    drawCheckBox(option, painter);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // With no option or painter the call goes straight to the proxy style.
    if (option != nullptr && painter != nullptr) {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            drawCheckBox(*option, *painter);
            return;
        case PE_IndicatorRadioButton:
            drawRadioMark(*option, *painter);
            return;
        default:
            break;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // Editable boxes, other elements and empty labels are drawn as the platform draws them.
    if (element != CE_ComboBoxLabel || box == nullptr || box->editable || box->currentText.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The label's room: the edit field less the icon beside the text and a pixel either side.
    const QRect field = subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget);
    const int icon = box->currentIcon.isNull() ? 0 : box->iconSize.width() + 4;
    // A field 120 pixels wide with a 16-pixel icon leaves 120 − 20 − 2 = 98.
    const double room = field.width() - icon - 2;
    // A copy, so the caller's option keeps its text.
    QStyleOptionComboBox fitted(*box);
    // Measured in the painter's font; an eliding in the middle keeps both the start and the end of
    // a path.
    if (const QFontMetricsF metrics(painter->font()); metrics.horizontalAdvance(box->currentText) > room) {
        fitted.currentText = elided(metrics, box->currentText, Qt::ElideMiddle, room);
    }
    QProxyStyle::drawControl(element, &fitted, painter, widget);
}

} // namespace qnt
