#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace qnt {

// The application's on/off switch (38 by 22): accent track when on, a white knob that slides
// in 0.16 s (ease-in-out) whenever the value changes, by a click or from elsewhere, the track's
// fill changing along with it. The slide is the child animation "knobSlide".
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool isOn = false, QWidget* parent = nullptr);

    void setOn(bool on);
    [[nodiscard]] bool isOn() const { return isChecked(); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(bool on);
    QVariantAnimation* m_animation = nullptr;
    double m_position = 0;
};

} // namespace qnt
