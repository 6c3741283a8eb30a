#pragma once

#include <QFont>
#include <QLabel>
#include <QStringList>

namespace qnt {

// A label of plain text set on as many lines as its width asks, each paragraph ("\n" apart) on lines
// of its own: broken between words where it can be, and anywhere in a word too long for a line (a
// long name), so that it never asks for more width than a few characters and no part of its text
// lies beyond its edge. A paragraph that begins with "/" is a path, broken as every path is
// (pathLines): never at a space, which belongs to a name. A paragraph of more than a thousand
// characters shows its start and its end around an ellipsis, and hovering the label shows as much of
// it as the screen holds. It stays a QLabel, so its text is read whole as a label's by everything
// else.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's lines at width, and the height they take with the margins.
    [[nodiscard]] QStringList lines(int width) const;
    [[nodiscard]] int heightFor(qsizetype lineCount) const;
    // The paragraphs as they show, made again only when the text is another.
    [[nodiscard]] const QStringList& paragraphs() const;

    // A layout asks the height for a few widths many times over, and setting a long path in lines
    // takes a while: the paragraphs and the lines of the last width asked for are kept for the
    // text and font they were made with.
    mutable QString m_paragraphsOf;
    mutable QStringList m_paragraphs;
    struct Lines {
        QString text;
        QFont font;
        double room = -1;
        QStringList lines;
    };
    mutable Lines m_lines;
};

} // namespace qnt
