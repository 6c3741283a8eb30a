#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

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

// A sentence of the program's own words that a painted row sets in as many lines as it needs at
// its box's width, so that every word of it is read: the row grows to hold them. What it quotes (a
// path, a name) gives way in its middle to fit one line (sentenceLines), and then shows whole on
// hover.
struct WrappedText {
    QRectF box; // its width, and where the first line's top is; the height is height()'s
    QFont font;
    QColor color;
    QString whole;

    // The lines as drawn.
    [[nodiscard]] QStringList lines() const;
    // What the lines take from the box's top to the last one's foot.
    [[nodiscard]] double height() const;
    void paint(QPainter& painter) const;
};

// Answers a ToolTip event over widget with the whole text of the shortened text under its point,
// as plain text. False when no shortened text lies there, for the caller to go on.
bool showWholeTextAt(QWidget* widget, const QHelpEvent* event, const std::vector<BoxedText>& texts);
bool showWholeTextAt(QWidget* widget, const QHelpEvent* event, const WrappedText& text);

} // namespace qnt
