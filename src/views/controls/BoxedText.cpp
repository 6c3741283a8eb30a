/*
 * Measures, paints and answers hovers for the text records that a painted row keeps. BoxedText
 * fits one line to its box, either eliding by mode or letting quoted parts give way first.
 * WrappedText splits a sentence into lines at its box's width. shown() and lines() are recomputed
 * from the record on each call, so painting and the tooltip test always work from the same result.
 */
#include "views/controls/BoxedText.h"

#include "views/controls/Widgets.h"
#include "views/style/EmojiText.h"
#include "views/style/Text.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>

#include <algorithm>

namespace qnt {

QString BoxedText::shown() const {
    const QFontMetricsF metrics(font);
    return quotedPartsFirst ? elidedQuotedFirst(metrics, whole, box.width())
                            : elided(metrics, whole, mode, box.width());
}

void BoxedText::paint(QPainter& painter) const {
    painter.setFont(font);
    painter.setPen(color);
    drawTextLine(painter, box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown());
}

bool showWholeTextAt(QWidget* widget, const QHelpEvent* event, const std::vector<BoxedText>& texts) {
    for (const BoxedText& text : texts) {
        // The tooltip goes to the first text whose box holds the point and whose drawn text
        // differs from the whole text. A text that was drawn whole is passed over, and the search
        // goes on to the next entry.
        if (text.box.contains(event->pos()) && text.shown() != text.whole) {
            return Widgets::showWholeText(widget, event, text.whole, text.box.toAlignedRect());
        }
    }
    return false;
}

QStringList WrappedText::lines() const {
    // A width under 1, such as an empty box, is raised to 1 so that the line breaker always gets a
    // positive width.
    return sentenceLines(font, whole, std::max(1.0, box.width()));
}

double WrappedText::height() const {
    return linesHeight(QFontMetricsF(font), lines().size());
}

void WrappedText::paint(QPainter& painter) const {
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    double top = box.top();
    for (const QString& line : lines()) {
        painter.drawText(QRectF(box.left(), top, box.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += metrics.lineSpacing();
    }
}

bool showWholeTextAt(QWidget* widget, const QHelpEvent* event, const WrappedText& text) {
    // The hover area is the height the drawn lines take, not the box's own height, which may be
    // set to anything.
    const QRectF area(text.box.topLeft(), QSizeF(text.box.width(), text.height()));
    if (!area.contains(event->pos()) || text.lines().join(QString()) == text.whole) {
        return false;
    }
    return Widgets::showWholeText(widget, event, text.whole, area.toAlignedRect());
}

} // namespace qnt
