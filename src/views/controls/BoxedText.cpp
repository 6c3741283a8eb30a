#include "views/controls/BoxedText.h"

#include "views/controls/Widgets.h"
#include "views/style/EmojiText.h"
#include "views/style/Text.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>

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
        if (text.box.contains(event->pos()) && text.shown() != text.whole) {
            return Widgets::showWholeText(widget, event, text.whole, text.box.toAlignedRect());
        }
    }
    return false;
}

} // namespace qnt
