#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace qnt {

// The application's on/off switch (38 by 22): accent track when on, a white knob that slides
// in 0.16 s whenever the value changes, by a click or from elsewhere.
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
    QVariantAnimation m_animation;
    double m_position = 0;
};

} // namespace qnt
