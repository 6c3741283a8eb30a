#pragma once

#include "views/style/Text.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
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
    // Text still too wide at the smallest size wraps between its words instead, at the largest
    // size (down to the smallest) at which its widest word fits, and the label grows as tall as
    // its lines: for a figure or the program's own words, which are never cut. Off by default.
    void setWrapsInsteadOfCutting(bool wraps);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_wraps; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The font the text is drawn in at a width, and its lines there: one, unless it wraps.
    struct Shown {
        QFont font;
        QStringList lines;
    };
    [[nodiscard]] Shown shownAt(double width) const;
    // The font, shrunk no further than the minimum scale, in which the text on one line (or, for
    // its lines, its widest word) takes at most available pixels.
    [[nodiscard]] QFont fittedFont(double available, bool widestWord) const;
    // The text's width on one line in font, up to the cap of m_natural in the label's own font.
    [[nodiscard]] double oneLineWidth(const QFont& font) const;
    QString m_text;
    Qt::TextElideMode m_mode;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double m_minimumScale = 1;
    bool m_wraps = false;
    // The text's width in the label's font, up to a width beyond any screen: a label is never
    // asked to be wider, and a path thousands of levels deep is not measured whole.
    mutable MeasuredWidth m_natural{32768};
};

} // namespace qnt
