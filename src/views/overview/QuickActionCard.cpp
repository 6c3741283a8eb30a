/*
 * Draws and sizes the welcome page's clickable action cards. heightForWidth stacks the icon tile,
 * one title line, the subtitle wrapped at the content width and one detail line, then pads the
 * sum, raises it to a minimum and adds room below for the hover lift. paintEvent lays out the same
 * pieces in the same order, so the measured and drawn heights agree. Enter and leave events drive
 * a value animation whose steps set m_hoverAmount. Painting reads that amount to lift the card,
 * fade in a shadow and blend the border and arrow toward the card's colour, and tooltips show a
 * title or detail only when it was shortened.
 */
#include "views/overview/QuickActionCard.h"

#include "app/AppEnvironment.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Motion.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {

constexpr double kPad = 14;
// The smallest height the padded content is given; minimumSizeHint uses it directly without
// measuring any text.
constexpr double kMinHeight = 128;
// Side of the square icon tile at the top left; both heightForWidth and paintEvent count it plus a
// 12-pixel gap below it.
constexpr double kTile = 38;
// Below the card: room for the lift and the shadow.
constexpr double kLiftRoom = 8;

QFont titleFont() {
    return AppFont::make(13.5, AppFont::Weight::semibold);
}
QFont subtitleFont() {
    return AppFont::make(10.5);
}
QFont detailFont() {
    return AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced);
}

// The card's drawn rectangle within a widget of that size, at rest.
QRectF cardRect(QSizeF size) {
    // Insets 1 on each side, 2 at the top and kLiftRoom - 2 at the bottom: a 240x150 widget gives
    // a card from (1,2) to (239,144), leaving 6 pixels below for the lift and shadow.
    return QRectF(QPointF(0, 0), size).adjusted(1, 2, -1, -kLiftRoom + 2);
}
// The width its texts have in a widget that wide.
double contentWidth(double widgetWidth) {
    // Only the horizontal insets matter here, so the height passed is 0: a 240-wide widget gives
    // 238 - 28 = 210.
    return cardRect(QSizeF(widgetWidth, 0)).width() - 2 * kPad;
}

} // namespace

QuickActionCard::QuickActionCard(std::string icon, std::string title, std::string subtitle, std::string detail,
                                 QColor color, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_detail(std::move(detail)), m_color(std::move(color)) {
    setCursor(Qt::PointingHandCursor);
    // As tall as its description needs at the width it is given: the row of cards takes the
    // tallest, and each card stretches to it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The accessible name is the translated title, the same text that is painted.
    setAccessibleName(translated(m_title));
    // Parented to the card, so it is deleted with it.
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setObjectName(QStringLiteral("hoverAnimation"));
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(Motion::easeOut());
    // Each animation step stores the value and repaints; paintEvent reads only m_hoverAmount,
    // never the animation itself.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });
}

double QuickActionCard::subtitleHeight(double width) const {
    const QFontMetricsF metrics(subtitleFont());
    // The width is clamped to at least 1 so that a zero or negative width still wraps; the 1e6
    // height keeps the box from limiting the text.
    return metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap, translated(m_subtitle))
        .height();
}

int QuickActionCard::heightForWidth(int width) const {
    // Mirrors paintEvent's vertical stack: tile, 12 gap, title line, 3 gap, wrapped subtitle, 3
    // gap, detail line.
    const double content = kTile + 12 + QFontMetricsF(titleFont()).height() + 3 + subtitleHeight(contentWidth(width)) +
                           3 + QFontMetricsF(detailFont()).height();
    // Example: content of 100 plus 28 of padding meets kMinHeight exactly, giving 136 with the
    // lift room; content of 120 gives 148 + 8 = 156 after rounding up.
    return int(std::ceil(std::max(kMinHeight, content + 2 * kPad) + kLiftRoom));
}

QSize QuickActionCard::sizeHint() const {
    // Preferred width 240, with the height computed at that width so the hint agrees with
    // heightForWidth.
    return {240, heightForWidth(240)};
}

QSize QuickActionCard::minimumSizeHint() const {
    return {120, int(std::ceil(kMinHeight + kLiftRoom))};
}

bool QuickActionCard::event(QEvent* event) {
    // Only when no explicit tooltip was set; the subtitle is left out because it wraps instead of
    // being elided.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The description wraps onto as many lines as it needs; title and path take one line.
        const double room = contentWidth(width());
        QStringList whole;
        for (const auto& [text, font] :
             {std::pair{translated(m_title), titleFont()}, std::pair{translated(m_detail), detailFont()}}) {
            // The same width test that painting uses for eliding, so a tip appears exactly when a
            // text was shortened.
            if (QFontMetricsF(font).horizontalAdvance(text) > room) {
                whole << text;
            }
        }
        if (!whole.isEmpty()) {
            // Both shortened texts, one per line; when none was shortened the event goes to the
            // default handling below.
            return Widgets::showWholeText(this, event, whole.join(QLatin1Char('\n')));
        }
    }
    return QAbstractButton::event(event);
}

void QuickActionCard::setHovering(bool hovering) {
    // In snapshot mode the hover amount stays at 0, so screenshots always show the resting look.
    if (AppEnvironment::isSnapshot()) {
        return;
    }
    // A reversal mid-way starts from where the card stands, so the look never jumps.
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hoverAmount);
    m_hoverAnimation->setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void QuickActionCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void QuickActionCard::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void QuickActionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read once, so the whole frame uses a single hover value.
    const double hover = m_hoverAmount;
    QRectF card = cardRect(size());
    if (hover > 0) {
        // The lift is at most 1 pixel upward, inside the kLiftRoom margin; the shadow's alpha
        // grows from 0 to 0.08.
        card.translate(0, -hover);
        Painting::shadow(painter, card, 13, QColor::fromRgbF(0, 0, 0, float(0.08 * hover)), 10, 0, 4);
    }
    Painting::fillRounded(painter, card, 13, Theme::panel());
    // The border blends from a faint separator to the half-opaque card colour while its width goes
    // from 0.8 to 1.2; at hover 0.5 the width is 1.0.
    Painting::strokeInside(
        painter, card, 13,
        Motion::blend(Theme::withOpacity(Theme::separator(), 0.55), Theme::withOpacity(m_color, 0.5), hover),
        std::lerp(0.8, 1.2, hover));

    const QRectF content = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QFontMetricsF titleM(titleFont());
    const QFontMetricsF detailM(detailFont());
    double y = content.top();

    const QRectF tile(content.left(), y, kTile, kTile);
    Painting::fillRounded(painter, tile, 10, Theme::withOpacity(m_color, 0.12));
    Symbols::paint(painter, tile, m_icon, m_color, 18);
    // The arrow sits in a 16-wide strip at the right edge, level with the tile.
    Symbols::paint(painter, QRectF(content.right() - 16, y, 16, kTile), "arrow.up.right",
                   Motion::blend(Theme::tertiary(), m_color, hover), 10);
    y += kTile + 12;

    painter.setFont(titleFont());
    painter.setPen(Theme::label());
    painter.drawText(QRectF(content.left(), y, content.width(), titleM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(titleM, translated(m_title), Qt::ElideRight, content.width()));
    y += titleM.height() + 3;
    painter.setFont(subtitleFont());
    painter.setPen(Theme::secondary());
    // Matches heightForWidth's measurement, since content.width() equals contentWidth(width()):
    // the card is 2 narrower than the widget and the padding takes 28 more.
    const double subtitleH = subtitleHeight(content.width());
    painter.drawText(QRectF(content.left(), y, content.width(), subtitleH), Qt::AlignLeft | Qt::TextWordWrap,
                     translated(m_subtitle));
    // The path keeps to the card's foot, level across the row whatever the descriptions' lines.
    y = std::max(y + subtitleH + 3, content.bottom() - detailM.height());
    painter.setFont(detailFont());
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(content.left(), y, content.width(), detailM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(detailM, translated(m_detail), Qt::ElideRight, content.width()));
}

} // namespace qnt
