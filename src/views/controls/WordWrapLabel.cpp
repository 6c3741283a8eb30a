#include "views/controls/WordWrapLabel.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace qnt {

WordWrapLabel::WordWrapLabel(const QString& text, QWidget* parent) : WrappingLabel(text, parent) {}

QSize WordWrapLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // A pixel to spare: a word measured on its own may come out a fraction narrower than in its line.
    const int width = int(std::ceil(widestWord(font(), text()))) + 1 + margins.left() + margins.right();
    return {width, WrappingLabel::minimumSizeHint().height()};
}

double WordWrapLabel::widestWord(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    double widest = 0;
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
        // The spaces a line ends in hang past its edge: they need no room.
        const QString piece = text.mid(from, at - from);
        qsizetype end = piece.size();
        while (end > 0 && piece.at(end - 1).isSpace()) {
            --end;
        }
        widest = std::max(widest, metrics.horizontalAdvance(piece.left(end)));
        from = at;
    }
    return widest;
}

} // namespace qnt
