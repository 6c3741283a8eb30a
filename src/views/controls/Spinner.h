#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace qnt {

// The indeterminate progress spinner: a rotating arc. Under the screenshot mode it shows one
// still frame, so captures are stable.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(double size, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_size;
    double m_angle = 0;
    QVariantAnimation m_animation;
};

} // namespace qnt
