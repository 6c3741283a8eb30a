/*
 * Draws a faint full ring with a rounded 100-degree arc over it, whose start is turned by a
 * looping 0 to 360 animation that repaints on each step. Showing starts the loop unless
 * AppEnvironment::isSnapshot() is true, and hiding stops it, so a hidden spinner runs no
 * animation.
 */
#include "views/controls/Spinner.h"

#include "app/AppEnvironment.h"
#include "views/style/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt {

Spinner::Spinner(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(sizeHint());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(360.0);
    m_animation.setDuration(900);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toDouble();
        update();
    });
}

QSize Spinner::sizeHint() const {
    const int s = int(std::ceil(m_size));
    return {s, s};
}

void Spinner::showEvent(QShowEvent* event) {
    if (!AppEnvironment::isSnapshot()) {
        m_animation.start();
    }
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_animation.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(1.5, m_size / 10);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    painter.setPen(QPen(Theme::withOpacity(Theme::label(), 0.12), w));
    painter.drawEllipse(r);
    painter.setPen(QPen(Theme::secondary(), w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree. The arc starts at 90 minus the angle and spans
    // -100, so it runs clockwise from the top, and a rising angle turns it clockwise.
    painter.drawArc(r, int((90 - m_angle) * 16), -100 * 16);
}

} // namespace qnt
