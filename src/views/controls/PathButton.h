#pragma once

#include "views/style/Text.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>

namespace qnt {

// A path shown as a plain button that copies it when clicked (the owner connects clicked()). It
// takes up to maxLines lines, broken after a "/" where a line can end there, and a path that needs
// more loses its middle to an ellipsis, its start and its end kept. Hovering it shows the whole
// path, broken the same way, over the hint that a click copies it.
class PathButton : public QAbstractButton {
    Q_OBJECT
public:
    PathButton(const QString& path, int maxLines, const QColor& color, QWidget* parent = nullptr);

    [[nodiscard]] QString path() const { return text(); }
    // The lines drawn at width: the path broken as lines() does, or shortened when that takes more
    // than maxLines.
    [[nodiscard]] QStringList shownLines(double width) const;
    // The hover text: the whole path in lines of a readable width, then the copy hint.
    [[nodiscard]] QString hoverText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_maxLines > 1; }
    [[nodiscard]] int heightForWidth(int width) const override;

    // text in lines at most width wide that join back to it, broken as every path is (pathLines).
    [[nodiscard]] static QStringList lines(const QFontMetricsF& metrics, const QString& text, double width);
    // A path as a hover text shows it: in lines of a readable width in the tooltip's font, broken as
    // lines() does, so that a long one reads as a column rather than one line across the screen.
    [[nodiscard]] static QString hoverPath(const QString& path);
    // A path of bytes as oneLine shows it, its middle given up for an ellipsis where it is longer
    // than limit: cut after whole names, so that a deep one is never converted whole.
    [[nodiscard]] static QString shortened(std::string_view path, std::size_t limit);
    // The path of a deep folder as a hover text shows it, converted only as far as it shows.
    [[nodiscard]] static QString hoverPath(std::string_view path);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int heightFor(int lineCount) const;
    [[nodiscard]] QStringList linesAt(double width) const;

    int m_maxLines;
    QColor m_color;
    // The lines last made, with what they were made for.
    struct Shown {
        double width = -1;
        QString text;
        QFont font;
        QStringList lines;
    };
    mutable Shown m_shown;
    // The path's width on one line, up to a width beyond any screen.
    mutable MeasuredWidth m_whole;
};

} // namespace qnt
