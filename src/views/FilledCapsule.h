#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <string>

namespace qnt {

// A small text (optionally after a symbol) on a capsule of its own fill colour: the count badge
// of the children list and the protected badge of the inspector.
class FilledCapsule : public QWidget {
    Q_OBJECT
public:
    FilledCapsule(QString text, QFont font, QColor textColour, QColor fill, QSizeF padding, QWidget* parent = nullptr);
    // A symbol drawn before the text at the given design size, 3 points apart.
    void setSymbol(std::string name, double size);
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double symbolWidth() const;
    QString m_text;
    QFont m_font;
    QColor m_textColour;
    QColor m_fill;
    QSizeF m_padding;
    std::string m_symbol;
    double m_symbolSize = 0;
};

} // namespace qnt
