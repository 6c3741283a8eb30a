#include "views/controls/PathButton.h"

#include "l10n/L10n.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/EmojiText.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

// The hover text's lines are about this many average characters wide: most paths read on one
// line, a very long one as a column rather than one line across the screen.
constexpr double kHoverLineCharacters = 80;
// Wider than any screen (an 8K one is 7680 pixels): a path is measured no further, and a button
// is made anew each time a panel is, so that a deep path costs what this width does each time.
constexpr double kWidthCap = 8192;
// More than the width a path's lines may add up to beyond the path's own on one line (glyphs
// shaped apart at each break).
constexpr double kBreakSlack = 8;
// A longer path is set in lines for its hover text only around its ends: more would not fit any
// screen (showWholeText keeps what does), and setting a path 100,000 levels deep takes seconds.
constexpr qsizetype kLongestHoverPath = 8192;

} // namespace

PathButton::PathButton(const QString& path, int maxLines, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_maxLines(std::max(1, maxLines)), m_color(color), m_whole(kWidthCap) {
    setText(path);
    setFont(AppFont::make(9.5));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(path);
    QSizePolicy policy(QSizePolicy::Preferred, m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

QStringList PathButton::lines(const QFontMetricsF& metrics, const QString& text, double width) {
    return pathLines(metrics, text, width);
}

QStringList PathButton::shownLines(double width) const {
    // Layouts ask again and again at the same widths, and a deep path takes a while to measure.
    if (m_shown.width == width && m_shown.text == text() && m_shown.font == font()) {
        return m_shown.lines;
    }
    m_shown = {width, text(), font(), linesAt(width)};
    return m_shown.lines;
}

QStringList PathButton::linesAt(double width) const {
    const QFontMetricsF metrics(font());
    // One line more than shows tells whether the path goes on past them.
    QStringList all = pathLines(metrics, text(), std::max(1.0, width), m_maxLines + 1);
    if (all.size() <= m_maxLines) {
        return all;
    }
    if (m_maxLines == 1) {
        return {elided(metrics, text(), Qt::ElideMiddle, width)};
    }
    // The first lines keep the start; the last one gives the end, after the ellipsis that stands
    // for the middle.
    QStringList shown = all.mid(0, m_maxLines - 1);
    const QString rest = text().mid(shown.join(QString()).size());
    shown << elided(metrics, rest, Qt::ElideLeft, width);
    return shown;
}

QString PathButton::hoverPath(const QString& path) {
    const QFontMetricsF metrics(QToolTip::font());
    return lines(metrics, middleShortened(path, kLongestHoverPath), metrics.averageCharWidth() * kHoverLineCharacters)
        .join(QLatin1Char('\n'));
}

QString PathButton::shortened(std::string_view path, std::size_t limit) {
    if (path.size() <= limit) {
        return oneLine(path);
    }
    const std::size_t half = std::max<std::size_t>(1, limit / 2);
    const std::size_t headEnd = path.find('/', half);
    const std::size_t tailStart = path.rfind('/', path.size() - half);
    if (headEnd == std::string_view::npos || tailStart == std::string_view::npos || tailStart <= headEnd) {
        // Names longer than the limit: the text is cut by characters instead.
        return middleShortened(oneLine(path), static_cast<qsizetype>(limit));
    }
    return oneLine(path.substr(0, headEnd)) + QChar(0x2026) + oneLine(path.substr(tailStart));
}

QString PathButton::hoverPath(std::string_view path) {
    return hoverPath(shortened(path, static_cast<std::size_t>(kLongestHoverPath)));
}

QString PathButton::hoverText() const {
    const QString hint = qs(L10n::t("点击复制路径"));
    return text().isEmpty() ? hint : hoverPath(text()) + QLatin1Char('\n') + hint;
}

int PathButton::heightFor(int lineCount) const {
    const QFontMetricsF metrics(font());
    return int(std::ceil(linesHeight(metrics, lineCount)));
}

QSize PathButton::sizeHint() const {
    const int width = int(std::ceil(m_whole.of(text(), font()))) + 2;
    return {width, heightFor(1)};
}

QSize PathButton::minimumSizeHint() const {
    return {20, heightFor(1)};
}

int PathButton::heightForWidth(int width) const {
    // A path wider than all the lines it may take together needs more of them, so it takes them
    // all. So does one wider than any screen, at any width: a layout asking at its size hint's
    // width, beyond any screen too, measures no path thousands of lines long, and a button that
    // wide is never shown.
    const double room = (width + kBreakSlack) * m_maxLines;
    const double whole = m_whole.of(text(), font());
    if (whole >= kWidthCap || whole > room) {
        return heightFor(m_maxLines);
    }
    return heightFor(int(shownLines(width).size()));
}

bool PathButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        return Widgets::showWholeText(this, event, hoverText());
    }
    return QAbstractButton::event(event);
}

void PathButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(isDown() ? Theme::label() : m_color);
    const QFontMetricsF metrics(font());
    double baseline = metrics.ascent();
    for (const QString& line : shownLines(width())) {
        drawTextLine(painter, QPointF(0, baseline), line);
        baseline += metrics.lineSpacing();
    }
}

} // namespace qnt
