#include "views/overview/QuickActionCard.h"

#include "app/AppEnvironment.h"
#include "views/style/AppFont.h"
#include "views/style/Motion.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {
constexpr double kPad = 14;
constexpr double kMinHeight = 128;
} // namespace

QuickActionCard::QuickActionCard(std::string icon, std::string title, std::string subtitle, std::string detail,
                                 QColor color, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_detail(std::move(detail)), m_color(std::move(color)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(sizeHint().height());
    setAccessibleName(translated(m_title));
    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setObjectName(QStringLiteral("hoverAnimation"));
    m_hoverAnimation->setDuration(150);
    m_hoverAnimation->setEasingCurve(Motion::easeOut());
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverAmount = value.toDouble();
        update();
    });
}

QSize QuickActionCard::sizeHint() const {
    // At least 128 tall, more when the content needs it (two subtitle lines at most); 8 more
    // points leave room for the lift and the shadow.
    const double content =
        38 + 12 + QFontMetricsF(AppFont::make(13.5, AppFont::Weight::semibold)).height() + 3 +
        QFontMetricsF(AppFont::make(10.5)).height() * 2 + 3 +
        QFontMetricsF(AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced)).height();
    return {240, int(std::ceil(std::max(kMinHeight, content + 2 * kPad))) + 8};
}

void QuickActionCard::setHovering(bool hovering) {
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
    const double hover = m_hoverAmount;
    QRectF card = QRectF(rect()).adjusted(1, 2, -1, -6);
    if (hover > 0) {
        card.translate(0, -hover);
        Painting::shadow(painter, card, 13, QColor::fromRgbF(0, 0, 0, float(0.08 * hover)), 10, 0, 4);
    }
    Painting::fillRounded(painter, card, 13, Theme::panel());
    Painting::strokeInside(
        painter, card, 13,
        Motion::blend(Theme::withOpacity(Theme::separator(), 0.55), Theme::withOpacity(m_color, 0.5), hover),
        std::lerp(0.8, 1.2, hover));

    const QRectF content = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QFont titleFont = AppFont::make(13.5, AppFont::Weight::semibold);
    const QFont subFont = AppFont::make(10.5);
    const QFont detailFont = AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced);
    const QFontMetricsF titleM(titleFont);
    const QFontMetricsF subM(subFont);
    const QFontMetricsF detailM(detailFont);
    const QString subtitle = translated(m_subtitle);
    const QRectF subBounds =
        subM.boundingRect(QRectF(0, 0, content.width(), subM.height() * 2), Qt::TextWordWrap, subtitle);
    const double subH = std::min(subBounds.height(), subM.height() * 2);
    const double total = 38 + 12 + titleM.height() + 3 + subH + 3 + detailM.height();
    double y = content.top() + std::max(0.0, (content.height() - total) / 2);

    const QRectF tile(content.left(), y, 38, 38);
    Painting::fillRounded(painter, tile, 10, Theme::withOpacity(m_color, 0.12));
    Symbols::paint(painter, tile, m_icon, m_color, 18);
    Symbols::paint(painter, QRectF(content.right() - 16, y, 16, 38), "arrow.up.right",
                   Motion::blend(Theme::tertiary(), m_color, hover), 10);
    y += 38 + 12;

    painter.setFont(titleFont);
    painter.setPen(Theme::label());
    painter.drawText(QRectF(content.left(), y, content.width(), titleM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(titleM, translated(m_title), Qt::ElideRight, content.width()));
    y += titleM.height() + 3;
    painter.setFont(subFont);
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(content.left(), y, content.width(), subH), Qt::AlignLeft | Qt::TextWordWrap, subtitle);
    y += subH + 3;
    painter.setFont(detailFont);
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(content.left(), y, content.width(), detailM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(detailM, translated(m_detail), Qt::ElideRight, content.width()));
}

} // namespace qnt
