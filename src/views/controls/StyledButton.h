#pragma once

#include "views/controls/ButtonStyle.h"

#include <QAbstractButton>

#include <string>

namespace qnt {

// A text button drawn entirely by one of the two styles, without the platform's chrome. Never a
// default button: Return does not press it.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(const QString& text, ButtonStyle style, QWidget* parent = nullptr);

    void setButtonStyle(ButtonStyle style);
    [[nodiscard]] const ButtonStyle& buttonStyle() const { return m_style; }
    // An optional symbol drawn before the text.
    void setSymbol(std::string symbolName);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool compact() const;
    [[nodiscard]] QFont labelFont() const;
    ButtonStyle m_style;
    std::string m_symbol;
};

} // namespace qnt
