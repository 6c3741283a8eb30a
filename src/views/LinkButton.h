#pragma once

#include <QAbstractButton>
#include <QFont>

#include <string>

namespace qnt {

// A borderless button drawn as a link: accent-coloured text, optionally after a symbol.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, double size, QWidget* parent = nullptr);
    // A symbol drawn before the text at the text's size.
    void setSymbol(std::string symbolName);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double symbolWidth() const;
    double m_size;
    std::string m_symbol;
};

} // namespace qnt
