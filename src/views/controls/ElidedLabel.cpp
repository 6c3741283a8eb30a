#include "views/controls/ElidedLabel.h"

#include "views/controls/Widgets.h"
#include "views/style/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qnt {

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_mode(mode), m_color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void ElidedLabel::setMinimumScaleFactor(double factor) {
    m_minimumScale = std::clamp(factor, 0.01, 1.0);
    update();
}

QSize ElidedLabel::sizeHint() const {
    return {int(std::ceil(m_natural.of(m_text, font()))) + 2, int(std::ceil(textLineHeight(font(), m_text)))};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {20, sizeHint().height()};
}

QFont ElidedLabel::fittedFont() const {
    QFont fitted = font();
    const double available = width();
    const double natural = m_natural.of(m_text, font());
    if (m_minimumScale >= 1 || natural <= available) {
        return fitted;
    }
    const bool inPoints = fitted.pointSizeF() > 0;
    const double size = inPoints ? fitted.pointSizeF() : fitted.pixelSize();
    double scale = std::max(m_minimumScale, available / natural);
    // Hinted widths do not shrink exactly in proportion to the size: step down until the text fits
    // or the floor is reached.
    for (;;) {
        if (inPoints) {
            fitted.setPointSizeF(size * scale);
        } else {
            fitted.setPixelSize(std::max(1, int(size * scale)));
        }
        if (scale <= m_minimumScale || QFontMetricsF(fitted).horizontalAdvance(m_text) <= available) {
            return fitted;
        }
        scale = std::max(m_minimumScale, scale - 0.02);
    }
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && QFontMetricsF(fittedFont()).horizontalAdvance(m_text) > width()) {
        // The text may be a name or a path: never read as markup. An owner's tooltip that is the
        // text itself shows once.
        const QString owners = Widgets::plainToolTip(this);
        return Widgets::showWholeText(
            this, event, owners.isEmpty() || owners == m_text ? m_text : m_text + QLatin1Char('\n') + owners);
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    const QFont shown = fittedFont();
    painter.setFont(shown);
    const QFontMetricsF m(shown);
    painter.drawText(QRectF(rect()), int(m_alignment), elided(m, m_text, m_mode, width()));
}

} // namespace qnt
