#include "views/controls/WrappingLabel.h"

#include "views/style/Text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt {

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // Word wrap is what tells a layout that the height follows the width.
    setWordWrap(true);
}

QStringList WrappingLabel::lines(int width) const {
    const QMargins margins = contentsMargins();
    const double room = std::max(1, width - margins.left() - margins.right());
    QStringList shown;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            shown << QString();
        } else if (paragraph.startsWith(QLatin1Char('/'))) {
            shown << pathLines(QFontMetricsF(font()), paragraph, room);
        } else {
            shown << wrappedLines(font(), paragraph, room);
        }
    }
    return shown;
}

int WrappingLabel::heightFor(qsizetype lineCount) const {
    const QMargins margins = contentsMargins();
    return int(std::ceil(linesHeight(QFontMetricsF(font()), lineCount))) + margins.top() + margins.bottom();
}

int WrappingLabel::heightForWidth(int width) const {
    return heightFor(lines(width).size());
}

QSize WrappingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font());
    double widest = 0;
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    return {int(std::ceil(widest)) + margins.left() + margins.right(), heightFor(paragraphs.size())};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int widest = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QLatin1Char('W'))));
    return {widest + margins.left() + margins.right(), heightFor(1)};
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const QRect area = contentsRect();
    double top = area.top();
    for (const QString& line : lines(width())) {
        painter.drawText(QRectF(area.left(), top, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop, line);
        top += metrics.lineSpacing();
    }
}

} // namespace qnt
