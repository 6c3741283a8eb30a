#pragma once

#include <QColor>
#include <QWidget>

namespace qnt {

// A plain container drawn as a rounded rectangle with a fill and, optionally, an outline inside
// its border (tinted notes, framed cards, figure cells). Children are laid out by the caller.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    // A filled box without an outline.
    RoundedBox(double radius, QColor fill, QWidget* parent = nullptr);
    RoundedBox(double radius, QColor fill, QColor stroke, double lineWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
    double m_lineWidth = 0;
};

} // namespace qnt
