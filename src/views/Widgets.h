#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>

#include <string_view>

class QBoxLayout;
class QFrame;
class QLayout;

// Small building blocks the pages share: styled labels, hairline dividers, the busy spinner.
namespace qnt::Widgets {

// A label with the given font and text colour.
[[nodiscard]] QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
// A label showing a symbol of the icon font.
[[nodiscard]] QLabel* symbol(std::string_view name, double size, const QColor& colour, QWidget* parent = nullptr);
void setColour(QLabel* label, const QColor& colour);
[[nodiscard]] QFrame* divider(Qt::Orientation orientation, QWidget* parent = nullptr);
// Takes a widget that is being replaced out of its layout and deletes it once control returns to
// the event loop (a click handler inside it may still be running); nothing for null.
void discard(QLayout* layout, QWidget* widget);
// Adds a widget to a layout and shows it at once: a child added to a widget already on screen is
// otherwise shown only on a later turn of the event loop, and a capture taken before that would
// miss it.
void place(QBoxLayout* layout, QWidget* widget);

} // namespace qnt::Widgets

namespace qnt {

// A label that shortens its text with an ellipsis (middle or end) to the width it is given.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, Qt::TextElideMode mode, const QFont& font, const QColor& colour,
                QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    void setColour(const QColor& colour);
    void setAlignment(Qt::Alignment alignment);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::TextElideMode m_mode;
    QColor m_colour;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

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
