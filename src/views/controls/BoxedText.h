#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QHelpEvent;
class QPainter;
class QWidget;

namespace qnt {

// A one-line text that a painted row draws in a box of its own: shortened with an ellipsis where
// the box is too narrow for it, and then shown whole when hovered. A row lists its texts once and
// both paints and answers hovers from that list, so the tooltip always covers what is drawn.
struct BoxedText {
    QRectF box;
    QFont font;
    QColor color;
    QString whole;
    Qt::TextElideMode mode = Qt::ElideRight;
    Qt::Alignment alignment = Qt::AlignLeft;
    // A sentence of the program's own words that quotes a path or a name: the quoted parts give way
    // first, in their middle, and the words stay whole (elidedQuotedFirst); mode is then not used.
    bool quotedPartsFirst = false;

    // The text as drawn in the box.
    [[nodiscard]] QString shown() const;
    void paint(QPainter& painter) const;
};

// Answers a ToolTip event over widget with the whole text of the shortened text under its point,
// as plain text. False when no shortened text lies there, for the caller to go on.
bool showWholeTextAt(QWidget* widget, const QHelpEvent* event, const std::vector<BoxedText>& texts);

} // namespace qnt
