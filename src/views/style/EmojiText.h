#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace qnt {

// The colour emoji font's family. The interface fonts list it right after their first family, so
// that a picture the first family lacks comes in colour rather than from a black-and-white symbol
// font; a sequence whose parts the first family has (a keycap's digit, the "♀" of a joined emoji)
// or that a variation selector ends needs it set on its whole cluster (emojiLine).
inline constexpr const char* kEmojiFamily = "Noto Color Emoji";

// A line of text as drawTextLine lays it out: each emoji (UnicodeText::isEmojiCluster) set in the
// colour font at the font's size, so that a family, a flag, a keycap or a skin tone is one glyph of
// one font, and without the selectors that ask for the picture (U+FE0F): the colour font sets the
// picture without them, and a selector, which only black-and-white fonts have, would part the
// sequence around it from its picture. The text as it is, with no formats, where it holds no emoji.
struct EmojiLine {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};
[[nodiscard]] EmojiLine emojiLine(const QString& text, const QFont& font);

// Draws text on one line in rect with the painter's font and pen, aligned and clipped as
// QPainter::drawText(rect, flags, text) does, each emoji as one colour picture. Where drawing the
// pictures so would take more room than rect has and the text as the toolkit sets it fits, the text
// is drawn as the toolkit sets it: a cut-off picture says less than pieces of it.
void drawTextLine(QPainter& painter, const QRectF& rect, int flags, const QString& text);

// Draws text as QPainter::drawText(rect, flags, text) does, lines broken where the flags ask
// (Qt::TextWordWrap, Qt::TextWrapAnywhere) and at its line breaks, each emoji as one colour
// picture; false, drawing nothing, where the text holds no emoji, asks for a mnemonic, or set so
// takes more room than rect has: the caller then draws it as the toolkit does.
[[nodiscard]] bool drawTextWithPictures(QPainter& painter, const QRectF& rect, int flags, const QString& text);

// Draws text on one line starting at a point of its baseline, as QPainter::drawText(point, text)
// does, each emoji as one colour picture.
void drawTextLine(QPainter& painter, const QPointF& baseline, const QString& text);

} // namespace qnt
