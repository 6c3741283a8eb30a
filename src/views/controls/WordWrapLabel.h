#pragma once

#include "views/controls/WrappingLabel.h"

#include <QFont>
#include <QString>

namespace qnt {

// A label of the program's own words (a title, a note, a caption): set on as many lines as its width
// asks, and never narrower than its longest word, so that a layout short of room wraps it between
// words (or between the characters of a script written without spaces) and no word is cut or
// shortened. A name or a path, which may break anywhere, is a WrappingLabel's.
class WordWrapLabel : public WrappingLabel {
    Q_OBJECT
public:
    explicit WordWrapLabel(const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] QSize minimumSizeHint() const override;

    // The width of the widest piece of text that no line may break inside, in font: a word, or a
    // character of a script written without spaces, with the punctuation that keeps to it.
    [[nodiscard]] static double widestWord(const QFont& font, const QString& text);
};

} // namespace qnt
