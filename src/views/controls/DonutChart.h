#pragma once

#include <QColor>
#include <QWidget>

namespace qnt {

// A ring gauge: a faint full track and, clockwise from twelve o'clock, an arc for the fraction
// (clamped to 1; nothing below 0.001).
class DonutChart : public QWidget {
    Q_OBJECT
public:
    DonutChart(double fraction, double lineWidth, QColor color, QWidget* parent = nullptr);

    // The sweep in degrees the arc covers for a fraction (0 when no arc is drawn).
    [[nodiscard]] static double sweepDegrees(double fraction);
    static void paint(QPainter& painter, const QRectF& rect, double fraction, double lineWidth, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_fraction;
    double m_lineWidth;
    QColor m_color;
};

} // namespace qnt
