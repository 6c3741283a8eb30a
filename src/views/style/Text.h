#pragma once

#include "l10n/Formatters.h"
#include "l10n/L10n.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {

// Text at the edge: core strings (UTF-8, or a path's raw bytes) become QString only to be shown.
// Invalid bytes show as replacement characters; a displayed text never goes back into a path.
[[nodiscard]] inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A name or path as every one-line display draws it (oneLineText): line breaks, tabs and other
// controls as visible marks, characters that take no room or turn the text's direction by their
// names, invalid bytes by their values, and names written right to left kept in their place. Only
// for drawing, never for a search, a sort, a copy or a file operation: those keep the bytes.
[[nodiscard]] inline QString oneLine(std::string_view name) {
    return qs(oneLineText(name));
}

// The translation of a source text held in a variable, ready to draw (literal keys go through
// L10n::t directly, where the table check finds them).
[[nodiscard]] inline QString translated(std::string_view key) {
    return qs(L10n::t(key));
}

// Whether text on one line is wider than limit, measured a piece at a time and only as far as it
// takes to tell: the cost follows the limit, not the text (a path 100,000 levels deep).
[[nodiscard]] bool widerThan(const QFontMetricsF& metrics, const QString& text, double limit);

// A text's width on one line, or cap where it is wider: a text far wider (a path 100,000 levels
// deep) is measured only as far as it takes to tell, and costs what the cap does.
[[nodiscard]] double widthUpTo(const QFontMetricsF& metrics, const QString& text, double cap);

// A text's width on one line, measured again only when the text or the font changes: layouts ask
// often, and a path can be thousands of times wider than the widget that shows it. With a cap, a
// text wider than it is measured only as far as it takes to tell, and gives the cap.
class MeasuredWidth {
public:
    explicit MeasuredWidth(double cap = 0) : m_cap(cap) {}
    [[nodiscard]] double of(const QString& text, const QFont& font);

private:
    double m_cap;
    QString m_text;
    QFont m_font;
    double m_width = 0;
    bool m_measured = false;
};

// text with at most limit characters around its middle cut out for an ellipsis ("…"): the whole
// text when it is no longer, else its first and its last characters, as many of each, never one
// split (a surrogate pair, a letter and its marks). What a display that sets a text in lines cuts
// it to before measuring it, when the text's length has no bound (a path 100,000 levels deep): its
// cost and its height then follow the limit. For showing only; a copy takes the whole text.
[[nodiscard]] QString middleShortened(const QString& text, qsizetype limit);

// At most limit lines: the whole list when no longer, else its first and its last lines around
// one line holding an ellipsis.
[[nodiscard]] QStringList middleLines(const QStringList& lines, qsizetype limit);

// Of a text to shorten with an ellipsis to width, the ends that can show: a start and an end each
// wider than the room (only one of them for an ellipsis at a side), or the whole text when it is
// not much longer. Shortening them gives what shortening the whole text does, at the cost of the
// room rather than of the text (the path of a folder 100,000 levels deep).
[[nodiscard]] QString endsThatCanShow(const QFontMetricsF& metrics, const QString& text, Qt::TextElideMode mode,
                                      double width);

// A shortened text whose ellipsis stands where the letters are cut in every script: an ellipsis
// that cuts right-to-left letters stands where they are cut, on their left at the end, in a line or
// an isolate set left to right too.
[[nodiscard]] QString withNaturalEllipsis(QString shortened, Qt::TextElideMode mode);

// Whether text may be cut at at (shortened, or broken across lines) without splitting what draws as
// one character, in any script: a letter and its marks, a surrogate pair, a conjunct or stacked
// letter (Devanagari "क्ष", Myanmar "တ္တ"), a vowel written before its letter, an emoji sequence.
// Only the characters around at are looked at, whatever the text's length.
[[nodiscard]] bool wholeCharactersAt(const QString& text, qsizetype at);

// text shortened with an ellipsis to at most width, cut only where wholeCharactersAt allows. A name
// set apart in its own direction (oneLine) stays so: the ellipsis stands inside its isolate, which
// is reopened or closed where the cut removed its start or end, so that the name keeps the direction
// of its first strong letter and the ellipsis the side where its letters are cut. Qt's own
// elidedText() can come out a pixel or two wider than asked, and the clip of the text's rectangle
// then cuts into the ellipsis: the result is never wider than width.
[[nodiscard]] QString elided(const QFontMetricsF& metrics, const QString& text, Qt::TextElideMode mode, double width);

// A sentence of the program's own words shortened to at most width, where what it quotes (a path or
// a name between quotation marks of any language: “”, „“, «», ‹›, 「」, 『』, '') gives way first: each
// quoted part, the widest first, loses its middle as far as needed, so that the words around it stay
// whole. Only where every quoted part is down to an ellipsis and the sentence is still too wide does
// its end give way.
[[nodiscard]] QString elidedQuotedFirst(const QFontMetricsF& metrics, const QString& text, double width);

// A sentence of the program's own words to be set in lines at most width wide: each part it quotes
// (as elidedQuotedFirst finds them) that would not fit one line with its quotation marks loses its
// middle to an ellipsis until it does, so that a path thousands of characters long takes one line
// of the sentence, not dozens. The words themselves are never shortened.
[[nodiscard]] QString quotedPartsWithin(const QFontMetricsF& metrics, const QString& text, double width);

// A sentence of the program's own words set in font in lines at most width wide, every word whole:
// what it quotes fits one line (quotedPartsWithin) and starts a line of its own, marks and all,
// rather than break across two, where its shortening would read as the sentence's end. Otherwise
// as wrappedLines breaks.
[[nodiscard]] QStringList sentenceLines(const QFont& font, const QString& sentence, double width);

// Lines of a wrapped text, the last of them not one character alone where the break before it lies
// inside a run of letters (a script that breaks between any two, as Chinese and Japanese do, or a
// word too long for a line): the line before gives it its last character, or its last two or three
// where a line may not begin before the last (a small kana), and keeps two at least. The lines
// still join back to the same text.
[[nodiscard]] QStringList withoutLoneLastCharacter(QStringList lines);

// The characters of text, each once, in the order first met (a surrogate pair stays whole).
[[nodiscard]] QString distinctCharacters(const QString& text);

// The height text takes set on one line in font: a glyph the font lacks comes from a fallback font,
// whose ascent and descent may be larger (a CJK name in a monospaced path), and the line is as tall
// as the tallest of them.
[[nodiscard]] inline double textLineHeight(const QFont& font, const QString& text) {
    // Which fonts a line takes follows from which characters it holds: a long text (a path
    // thousands of levels deep) is laid out as its distinct characters, once each.
    QTextLayout layout(text.size() > 256 ? distinctCharacters(text) : text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(QFontMetricsF(font).height(), line.isValid() ? line.height() : 0.0);
}

// The height of one line of a name or path in font, whatever it holds: as tall as a line of the
// font's own letters and of CJK ones, which a monospaced face takes from its CJK fallback with a
// larger ascent and descent. A box of this height holds the line's underscores beside CJK text,
// which a box of the face's own height cuts off, so that they read as spaces.
[[nodiscard]] inline double nameLineHeight(const QFont& font) {
    return textLineHeight(font, QStringLiteral("_\u8CC7\u6599_")); // "_資料_"
}

// The height of lines lines of text in a font, from the first line's top to the last one's foot.
[[nodiscard]] inline double linesHeight(const QFontMetricsF& metrics, qsizetype lines) {
    return metrics.height() + metrics.lineSpacing() * double(std::max<qsizetype>(0, lines - 1));
}

// A path set in lines at most width wide that join back to it. A line ends right after the last
// "/" that fits (a line of one "/" alone would only push the name after it down), else inside a
// name too long for the line: between two characters, never beside a space, which at a line's end
// or start would read as no space at all. Only where a line offers no such place (a run of spaces
// wider than the line) does it break as much as fits. A character (a surrogate pair, a letter and
// its marks) is never split. Every display that breaks a path breaks it here. With a limit, only
// the first that many lines are made (the last of them need not end the path): a display that
// shows a few lines of a path thousands of lines long measures no more than those.
[[nodiscard]] QStringList pathLines(const QFontMetricsF& metrics, const QString& path, double width,
                                    qsizetype limit = -1);

// Where the lines of text set in font at most width wide lie in it (start, length): broken between
// words where it can be and anywhere in a word wider than a line. adjust may end each line earlier
// (QTextLine::setNumColumns, setLineWidth) once it is laid out at width.
[[nodiscard]] std::vector<std::pair<qsizetype, qsizetype>>
wrappedRanges(const QFont& font, const QString& text, double width, const std::function<void(QTextLine&)>& adjust);

// text set in font in lines at most width wide, broken between words where it can be and anywhere
// in a word wider than that: the lines join back to text, each keeping the spaces it ends in.
// A space next to a "/" begins or ends a name in a path: a line broken beside it would hide it at
// the line's end (".../names/" over "a" for the name " a"), so the line breaks elsewhere.
[[nodiscard]] inline QStringList wrappedLines(const QFont& font, const QString& text, double width) {
    const auto nameEdgeSpace = [&text](qsizetype i) {
        return i >= 0 && i < text.size() && text[i] == QLatin1Char(' ') &&
               ((i > 0 && text[i - 1] == QLatin1Char('/')) || (i + 1 < text.size() && text[i + 1] == QLatin1Char('/')));
    };
    QString laidOut = text;
    for (qsizetype i = 0; i < laidOut.size(); ++i) {
        if (nameEdgeSpace(i)) {
            laidOut[i] = QChar(0x00A0); // as wide as a space, and no break beside it
        }
    }
    QStringList lines;
    for (const auto& [start, length] : wrappedRanges(font, laidOut, width, [&](QTextLine& line) {
             // A run too wide for any line is broken anywhere, beside such a space too: the line then
             // ends a little earlier.
             const qsizetype end = line.textStart() + line.textLength();
             qsizetype kept = end;
             while (kept < text.size() && kept - 1 > line.textStart() &&
                    (nameEdgeSpace(kept - 1) || nameEdgeSpace(kept))) {
                 --kept;
             }
             if (kept != end && !nameEdgeSpace(kept - 1) && !nameEdgeSpace(kept)) {
                 line.setNumColumns(int(kept - line.textStart()));
             }
         })) {
        lines << text.mid(start, length);
    }
    return withoutLoneLastCharacter(lines);
}

} // namespace qnt
