#pragma once

#include <QColor>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class QFont;
class QLabel;

namespace qnt {

class CapsuleLabel;
class PanelCard;

// The small pieces the System Data page and its fixed cards are drawn with.
namespace SystemDataWidgets {

// A filled circle, centred on a first line of the given height, so it sits beside the first line
// of a text whatever the text size. A line height of 0 makes it just the circle.
class Dot : public QWidget {
public:
    Dot(QColor color, double diameter, double lineHeight, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    double m_diameter;
    double m_top;
};

// A capsule track with a filled share: the progress of the measurement, and the size bar of a
// location. With a fraction the share is that part of the width (clamped to 0…1), else the fixed
// filled width. A size of width 0 makes the bar as wide as its row allows, at the given height.
class ShareBar : public QWidget {
public:
    ShareBar(double filledWidth, std::optional<double> fraction, QColor fill, QColor track, QSize size,
             QWidget* parent);
    [[nodiscard]] double filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_filledWidth;
    std::optional<double> m_fraction;
    QColor m_fill;
    QColor m_track;
};

// A wrapping text: as wide as its row allows, and as tall as its lines at that width.
[[nodiscard]] QLabel* wrapped(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// A one-line text.
[[nodiscard]] QLabel* text(const std::string& shown, const QFont& font, const QColor& color, QWidget* parent);
// A small text on a capsule filled with the label colour at a low opacity.
[[nodiscard]] CapsuleLabel* quietCapsule(const QString& text, const QFont& font, QSizeF padding, QWidget* parent);
// A panel card with the object name it is found by, its padding and the spacing of its column.
[[nodiscard]] PanelCard* namedCard(const char* name, double padding, int spacing, QWidget* parent);

} // namespace SystemDataWidgets

} // namespace qnt
