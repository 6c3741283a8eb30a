#pragma once

#include "views/style/Text.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace qnt {

// A one-line label that fits its text to the width it is given: shortened with an ellipsis (middle
// or end), after shrinking it first when a minimum scale factor is set. Assistive tools read the
// whole text; while it is shortened, hovering it shows the whole text (above the tooltip the owner
// gave it, if any).
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, Qt::TextElideMode mode, const QFont& font, const QColor& color,
                QWidget* parent = nullptr);
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    // Text too wide for the label is drawn smaller, down to factor (0...1) times the font's size,
    // before it is cut; 1, the default, cuts it at once.
    void setMinimumScaleFactor(double factor);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The font the text is drawn in at the current width.
    [[nodiscard]] QFont fittedFont() const;
    QString m_text;
    Qt::TextElideMode m_mode;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double m_minimumScale = 1;
    // The text's width in the label's font, up to a width beyond any screen: a label is never
    // asked to be wider, and a path thousands of levels deep is not measured whole.
    mutable MeasuredWidth m_natural{32768};
};

} // namespace qnt
