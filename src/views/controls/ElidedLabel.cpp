#include "views/controls/ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace qnt {

ElidedLabel::ElidedLabel(QString text, Qt::TextElideMode mode, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_mode(mode), m_color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF m(font());
    return {int(std::ceil(m.horizontalAdvance(m_text))) + 2, int(std::ceil(m.height()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {20, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    const QFontMetricsF m(font());
    painter.drawText(QRectF(rect()), int(m_alignment), m.elidedText(m_text, m_mode, width()));
}

} // namespace qnt
