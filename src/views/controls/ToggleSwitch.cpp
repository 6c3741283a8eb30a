/*
 * A checkable button drawn as a capsule track with a white knob. m_position runs from 0 (off) to 1
 * (on) and drives both the knob's x and the track colour, blended from faint to accent. Each
 * toggled signal, from a click or from setOn, restarts the animation from the current position, so
 * a reversal mid-slide continues from where the knob is.
 */
#include "views/controls/ToggleSwitch.h"

#include "views/style/Motion.h"
#include "views/style/Painting.h"
#include "views/style/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace qnt {

// m_position starts at the initial state, and setChecked runs before toggled is connected, so
// construction plays no slide.
ToggleSwitch::ToggleSwitch(bool isOn, QWidget* parent) : QAbstractButton(parent), m_position(isOn ? 1 : 0) {
    setCheckable(true);
    setChecked(isOn);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    m_animation = new QVariantAnimation(this);
    m_animation->setObjectName(QStringLiteral("knobSlide"));
    m_animation->setDuration(160);
    m_animation->setEasingCurve(Motion::easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { animateTo(on); });
}

void ToggleSwitch::setOn(bool on) {
    setChecked(on);
}

QSize ToggleSwitch::sizeHint() const {
    return {38, 22};
}

void ToggleSwitch::animateTo(bool on) {
    m_animation->stop();
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, 38, 22);
    const QColor off = Theme::withOpacity(Theme::label(), 0.16);
    const QColor on = Theme::accent();
    Painting::fillCapsule(painter, track, Motion::blend(off, on, m_position));
    // The knob travels 38 - 4 - 18 = 16, so x runs from 2 to 18, leaving a 2-pixel gap at each end
    // of the track.
    const double x = 2 + m_position * (38 - 4 - 18);
    const QRectF knob(x, 2, 18, 18);
    Painting::shadow(painter, knob.translated(0, 0.5), 9, QColor::fromRgbF(0, 0, 0, 0.22F), 1, 0, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

} // namespace qnt
