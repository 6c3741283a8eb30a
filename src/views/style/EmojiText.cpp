/*
 * Draws text that holds emoji with each emoji set whole in the colour emoji family, not pieced
 * from several fonts. emojiLine cuts the text into grapheme clusters and copies it with U+FE0F
 * dropped from the emoji ones. It records the format ranges, indexed in that copy, which set those
 * clusters in the emoji font. The drawing functions lay the copy out with QTextLayout. An empty
 * formats list means plain drawing, as does a picture layout that would overflow the rect when the
 * plain text would not. drawTextWithPictures then returns false so its caller can draw in its own
 * way.
 */
#include "views/style/EmojiText.h"

#include "platform/UnicodeText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <algorithm>
#include <string_view>

namespace qnt {

namespace {

bool mayHoldEmoji(const QString& text) {
    // Every emoji cluster holds a character past Latin-1 (a surrogate pair, a selector, a keycap
    // mark, a joiner or a picture of the BMP): plain text is passed over at a glance.
    for (const QChar c : text) {
        // Curly quotes (U+2019) and other punctuation from U+2000 up also lead to the full cluster
        // scan; they stay plain text there.
        if (c.unicode() >= 0x2000) {
            return true;
        }
    }
    return false;
}

// A line of text laid out in font, with the given formats.
struct LaidOutLine {
    // The line refers to the layout, so the two are kept together in one object.
    LaidOutLine(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats,
                Qt::LayoutDirection direction)
        : layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.beginLayout();
        // One line with no wrapping holds the whole text.
        line = layout.createLine();
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

} // namespace

EmojiLine emojiLine(const QString& text, const QFont& font) {
    if (!mayHoldEmoji(text)) {
        // The text unchanged with no formats, which every caller takes as the sign to draw it
        // plainly.
        return {text, {}};
    }
    QFont pictures = font;
    // Only the emoji family, with no fallback, for the picture ranges.
    pictures.setFamilies({QString::fromLatin1(kEmojiFamily)});
    QTextCharFormat format;
    format.setFont(pictures, QTextCharFormat::FontPropertiesAll);
    EmojiLine line;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary returns −1 past the end; each turn takes the cluster from start to end.
    for (qsizetype end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        start = end;
        if (!UnicodeText::isEmojiCluster(
                std::u16string_view(reinterpret_cast<const char16_t*>(cluster.utf16()), std::size_t(cluster.size())))) {
            line.text += cluster;
            continue;
        }
        const auto at = int(line.text.size());
        // Dropping U+FE0F makes the copy shorter than the input: a heart followed by U+FE0F takes
        // one code unit, so the range offsets are in the copy.
        for (const QChar c : cluster) {
            if (c.unicode() != 0xFE0F) {
                line.text += c;
            }
        }
        const auto length = int(line.text.size()) - at;
        // Neighbouring pictures make one range.
        if (!line.formats.isEmpty() && line.formats.back().start + line.formats.back().length == at) {
            line.formats.back().length += length;
        } else {
            line.formats.append({at, length, format});
        }
    }
    return line;
}

void drawTextLine(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    const EmojiLine line = emojiLine(text, painter.font());
    if (line.formats.isEmpty()) {
        painter.drawText(rect, flags, text);
        return;
    }
    const Qt::LayoutDirection direction = painter.layoutDirection();
    // pictures is what gets drawn; plain measures the text as the toolkit would set it, for the
    // fit test and the baseline.
    const LaidOutLine pictures(line.text, painter.font(), line.formats, direction);
    const LaidOutLine plain(text, painter.font(), {}, direction);
    const double width = pictures.line.naturalTextWidth();
    // A picture's own font measures it a little wider than the fallback does, by less than its
    // margins: a line sized to the text as the toolkit sets it keeps its pictures.
    constexpr double kMargin = 2;
    // In a 100-pixel rect, pictures measuring 103 with plain text measuring 99 fall back to plain
    // drawing; pictures at 101.5 still draw.
    if (width > rect.width() + kMargin && plain.line.naturalTextWidth() <= rect.width() + 0.5) {
        painter.drawText(rect, flags, text);
        return;
    }
    double x = rect.left();
    if (flags & Qt::AlignRight) {
        x = rect.right() - width;
    } else if (flags & Qt::AlignHCenter) {
        x = rect.center().x() - width / 2;
    }
    // The baseline where the toolkit would set the text: the pictures sit on it beside the letters.
    double top = rect.top();
    if (flags & Qt::AlignBottom) {
        top = rect.bottom() - plain.line.height();
    } else if (flags & Qt::AlignVCenter) {
        top = rect.center().y() - plain.line.height() / 2;
    }
    const double baseline = top + plain.line.ascent();
    painter.save();
    // save and restore undo this clip after drawing.
    if (!(flags & Qt::TextDontClip)) {
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    pictures.layout.draw(&painter, QPointF(x, baseline - pictures.line.ascent()));
    painter.restore();
}

bool drawTextWithPictures(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    // The layout below would show an ampersand as it stands instead of as a mnemonic mark, so such
    // text is left to the caller.
    if ((flags & Qt::TextShowMnemonic) != 0 && text.contains(QLatin1Char('&'))) {
        return false;
    }
    QString lines = text;
    // QTextLayout breaks lines at LineSeparator, not at '\n'.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const EmojiLine line = emojiLine(lines, painter.font());
    if (line.formats.isEmpty()) {
        return false;
    }
    QTextLayout layout(line.text, painter.font());
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setWrapMode((flags & Qt::TextWrapAnywhere) != 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                       : (flags & Qt::TextWordWrap) != 0   ? QTextOption::WordWrap
                                                           : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(line.formats);
    const bool wraps = option.wrapMode() != QTextOption::NoWrap;
    double height = 0;
    double widest = 0;
    layout.beginLayout();
    // Lines are stacked from 0 down; without wrapping each line keeps its natural width.
    for (QTextLine each = layout.createLine(); each.isValid(); each = layout.createLine()) {
        if (wraps) {
            each.setLineWidth(rect.width());
        }
        each.setPosition(QPointF(0, height));
        height += each.height();
        widest = std::max(widest, each.naturalTextWidth());
    }
    layout.endLayout();
    constexpr double kMargin = 2;
    // Declines when the block overflows the rect by more than 2 pixels in either direction.
    if (height > rect.height() + kMargin || widest > rect.width() + kMargin) {
        return false;
    }
    double top = rect.top();
    if (flags & Qt::AlignBottom) {
        top = rect.bottom() - height;
    } else if (flags & Qt::AlignVCenter) {
        top = rect.center().y() - height / 2;
    }
    painter.save();
    if (!(flags & Qt::TextDontClip)) {
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine each = layout.lineAt(i);
        double x = rect.left();
        if (flags & Qt::AlignRight) {
            // Each line is aligned on its own, the whole block vertically.
            x = rect.right() - each.naturalTextWidth();
        } else if (flags & Qt::AlignHCenter) {
            x = rect.center().x() - each.naturalTextWidth() / 2;
        }
        each.draw(&painter, QPointF(x, top));
    }
    painter.restore();
    return true;
}

// No fit test and no clip: the layout is placed so its line's ascent lands on the given baseline.
void drawTextLine(QPainter& painter, const QPointF& baseline, const QString& text) {
    const EmojiLine line = emojiLine(text, painter.font());
    if (line.formats.isEmpty()) {
        painter.drawText(baseline, text);
        return;
    }
    const LaidOutLine pictures(line.text, painter.font(), line.formats, painter.layoutDirection());
    pictures.layout.draw(&painter, QPointF(baseline.x(), baseline.y() - pictures.line.ascent()));
}

} // namespace qnt
