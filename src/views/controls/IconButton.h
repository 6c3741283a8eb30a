#pragma once

#include <QAbstractButton>
#include <QColor>

#include <string>

namespace qnt {

// A 26-point square toolbar button with a symbol and a translated tooltip; highlights on hover
// in every mode (screenshots included).
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(std::string icon, const std::string& help, QColor tint, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string m_icon;
    QColor m_tint;
    bool m_hovering = false;
};

} // namespace qnt
