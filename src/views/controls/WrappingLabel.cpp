/*
 * Draws plain text across as many lines as the label's width needs and reports the height those
 * lines take, so a layout can size the label for its width. paragraphs() splits the text at
 * newlines and shortens each over-long one, and lines() lays those paragraphs out for one width:
 * text starting with "/" through pathLines, the rest through wrappedLines. heightForWidth and
 * paintEvent both go through lines(), whose cache means one layout serves both for the same width,
 * font and text. When a paragraph was shortened and no tooltip is set, hovering shows the whole
 * text.
 */
#include "views/controls/WrappingLabel.h"

#include "views/controls/Widgets.h"
#include "views/style/EmojiText.h"
#include "views/style/Text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

// A paragraph longer than this (a path thousands of levels deep) shows its start and its end around
// an ellipsis: set in lines whole, it would take seconds and a box taller than any screen. About a
// dozen lines at a dialog's width; hovering the label shows more.
constexpr qsizetype kLongestShownParagraph = 1000;

// Split keeps empty pieces: "a\n\nb" gives three paragraphs, the middle one empty.
QStringList shownParagraphs(const QString& text) {
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString& paragraph : paragraphs) {
        paragraph = middleShortened(paragraph, kLongestShownParagraph);
    }
    return paragraphs;
}

} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    // Word wrap is what tells a layout that the height follows the width.
    setWordWrap(true);
}

// Rebuilt only when the text differs from the one cached; splitting always yields at least one
// paragraph, so an empty list means nothing is cached yet.
const QStringList& WrappingLabel::paragraphs() const {
    const QString& now = text();
    if (m_paragraphs.isEmpty() || m_paragraphsOf != now) {
        m_paragraphsOf = now;
        m_paragraphs = shownParagraphs(now);
    }
    return m_paragraphs;
}

QStringList WrappingLabel::lines(int width) const {
    const QMargins margins = contentsMargins();
    // At least one, so margins wider than the label never leave zero or negative room.
    const double room = std::max(1, width - margins.left() - margins.right());
    if (m_lines.room == room && m_lines.font == font() && m_lines.text == text()) {
        return m_lines.lines;
    }
    QStringList shown;
    for (const QString& paragraph : paragraphs()) {
        // A blank paragraph still takes one line, so blank lines keep their height.
        if (paragraph.isEmpty()) {
            shown << QString();
        } else if (paragraph.startsWith(QLatin1Char('/'))) {
            shown << pathLines(QFontMetricsF(font()), paragraph, room);
        } else {
            shown << wrappedLines(font(), paragraph, room);
        }
    }
    m_lines = {text(), font(), room, shown};
    return shown;
}

int WrappingLabel::heightFor(qsizetype lineCount) const {
    const QMargins margins = contentsMargins();
    return int(std::ceil(linesHeight(QFontMetricsF(font()), lineCount))) + margins.top() + margins.bottom();
}

int WrappingLabel::heightForWidth(int width) const {
    return heightFor(lines(width).size());
}

// The preferred size sets each paragraph on a single line: widest paragraph by paragraph count.
QSize WrappingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font());
    double widest = 0;
    const QStringList& shown = paragraphs();
    for (const QString& paragraph : shown) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    return {int(std::ceil(widest)) + margins.left() + margins.right(), heightFor(shown.size())};
}

// One wide letter by one line, so a layout may squeeze the label very narrow and let
// heightForWidth grow it.
QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int widest = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QLatin1Char('W'))));
    return {widest + margins.left() + margins.right(), heightFor(1)};
}

bool WrappingLabel::event(QEvent* event) {
    // Only the paragraphs over the limit were shortened, so only then is there more to show; a
    // tooltip the caller set wins.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QStringList paragraphs = text().split(QLatin1Char('\n'));
        if (std::any_of(paragraphs.begin(), paragraphs.end(),
                        [](const QString& paragraph) { return paragraph.size() > kLongestShownParagraph; })) {
            return Widgets::showWholeText(this, event, text());
        }
    }
    return QLabel::event(event);
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const QRect area = contentsRect();
    double top = area.top();
    // Same width as heightForWidth, so the cached lines are reused; each line steps down by the
    // font's line spacing.
    for (const QString& line : lines(width())) {
        drawTextLine(painter, QRectF(area.left(), top, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     line);
        top += metrics.lineSpacing();
    }
}

} // namespace qnt
