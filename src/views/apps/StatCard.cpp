#include "views/apps/StatCard.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

namespace {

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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatCard::setValue(const QString& value, const std::string& detail) {
    m_value = value;
    m_detail = detail;
    update();
}

QString StatCard::detail() const {
    return translated(m_detail);
}

QSize StatCard::sizeHint() const {
    const double height = QFontMetricsF(titleFont()).height() + 2 + QFontMetricsF(valueFont(kValueSize)).height() + 2 +
                          QFontMetricsF(detailFont()).height() + 2 * kPadY;
    return QSize(160, int(std::ceil(height)));
}

QString StatCard::shortenedTexts() const {
    const double room = width() - 2 * kPadX;
    QStringList whole;
    const QString title = translated(m_title);
    if (QFontMetricsF(titleFont()).horizontalAdvance(title) > room) {
        whole << title;
    }
    if (QFontMetricsF(valueFont(kValueSize * 0.75)).horizontalAdvance(m_value) > room) {
        whole << m_value;
    }
    if (QFontMetricsF(detailFont()).horizontalAdvance(detail()) > room) {
        whole << detail();
    }
    return whole.join(QLatin1Char('\n'));
}

bool StatCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (const QString whole = shortenedTexts(); !whole.isEmpty()) {
            return Widgets::showWholeText(this, event, whole);
        }
    }
    return QWidget::event(event);
}

QSize StatCard::minimumSizeHint() const {
    return QSize(60, sizeHint().height());
}

void StatCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Painting::fillRounded(painter, rect(), 9, Theme::panel());
    Painting::strokeInside(painter, rect(), 9, Theme::withOpacity(Theme::separator(), 0.4), 0.7);

    const QRectF inner = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF fullValue(valueFont(kValueSize));
    double y = inner.top();
    painter.setFont(titleFont());
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(inner.left(), y, inner.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(titleMetrics, translated(m_title), Qt::ElideRight, inner.width()));
    y += titleMetrics.height() + 2;

    // Shrink in small steps down to three quarters before cutting the value.
    double size = kValueSize;
    while (size > kValueSize * 0.75 && QFontMetricsF(valueFont(size)).horizontalAdvance(m_value) > inner.width()) {
        size = std::max(kValueSize * 0.75, size - 0.5);
    }
    const QFont font = valueFont(size);
    const QFontMetricsF valueMetrics(font);
    painter.setFont(font);
    painter.setPen(Theme::label());
    painter.drawText(QRectF(inner.left(), y, inner.width(), fullValue.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(valueMetrics, m_value, Qt::ElideRight, inner.width()));
    y += fullValue.height() + 2;

    const QFontMetricsF detailMetrics(detailFont());
    painter.setFont(detailFont());
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(inner.left(), y, inner.width(), detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(detailMetrics, detail(), Qt::ElideRight, inner.width()));
}

} // namespace qnt
