#include "views/style/Text.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace qnt {

namespace {

bool isSpaceAt(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && text.at(i).category() == QChar::Separator_Space;
}

// The end of the line of path that starts at start.
qsizetype pathLineEnd(const QFontMetricsF& metrics, const QString& path, qsizetype start, double width) {
    const auto fits = [&](qsizetype end) { return metrics.horizontalAdvance(path.mid(start, end - start)) <= width; };
    // The longest prefix that fits; widths grow with the prefix, so a search finds it. The prefix
    // measured first doubles until one does not fit, so that a line costs what its own length
    // does, not what the rest of a path far longer than it does.
    qsizetype lo = start + 1;
    qsizetype hi = path.size() - 1;
    for (qsizetype length = 64;; length *= 2) {
        const qsizetype end = std::min(start + length, path.size());
        if (!fits(end)) {
            hi = end - 1;
            break;
        }
        if (end == path.size()) {
            return end;
        }
        lo = end;
    }
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    for (qsizetype slash = lo - 1; slash > start; --slash) {
        if (path.at(slash) == QLatin1Char('/') && !isSpaceAt(path, slash + 1)) {
            return slash + 1;
        }
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, path);
    characters.setPosition(lo);
    qsizetype end = characters.isAtBoundary() ? lo : characters.toPreviousBoundary();
    for (qsizetype at = end; at > start; at = characters.toPreviousBoundary()) {
        characters.setPosition(at);
        if (!isSpaceAt(path, at - 1) && !isSpaceAt(path, at)) {
            return at;
        }
    }
    // Nowhere to break but beside a space: as much as fits, and at least one whole character.
    if (end <= start) {
        characters.setPosition(start);
        end = characters.toNextBoundary();
    }
    return end > start ? end : start + 1;
}

} // namespace

namespace {
// Shaping ever longer starts measures the same text again and again, and the toolkit grows its
// layout a step at a time: pieces this long, each measured once, cost in proportion to the text.
constexpr qsizetype kMeasuredPiece = 512;
} // namespace

bool widerThan(const QFontMetricsF& metrics, const QString& text, double limit) {
    double width = 0;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kMeasuredPiece, text.size() - at);
        if (at + length < text.size() && text.at(at + length - 1).isHighSurrogate()) {
            --length;
        }
        width += metrics.horizontalAdvance(text.mid(at, length));
        at += length;
        if (width > limit) {
            return true;
        }
    }
    return false;
}

double MeasuredWidth::of(const QString& text, const QFont& font) {
    if (m_measured && text == m_text && font == m_font) {
        return m_width;
    }
    m_text = text;
    m_font = font;
    m_measured = true;
    const QFontMetricsF metrics(font);
    // A start already wider than the cap tells without the rest, however long.
    if (m_cap > 0 && text.size() > kMeasuredPiece && widerThan(metrics, text, m_cap)) {
        m_width = m_cap;
        return m_width;
    }
    m_width = metrics.horizontalAdvance(text);
    if (m_cap > 0) {
        m_width = std::min(m_width, m_cap);
    }
    return m_width;
}

QString distinctCharacters(const QString& text) {
    QSet<char32_t> seen;
    QString distinct;
    for (const char32_t code : text.toUcs4()) {
        if (!seen.contains(code)) {
            seen.insert(code);
            distinct += QString::fromUcs4(&code, 1);
        }
    }
    return distinct;
}

QString endsThatCanShow(const QFontMetricsF& metrics, const QString& text, Qt::TextElideMode mode, double width) {
    if (mode == Qt::ElideNone) {
        return text;
    }
    for (qsizetype length = 64; 2 * length < text.size(); length *= 2) {
        const QString head = mode == Qt::ElideLeft ? QString() : text.left(length);
        const QString tail = mode == Qt::ElideRight ? QString() : text.right(length);
        if ((head.isEmpty() || metrics.horizontalAdvance(head) > width) &&
            (tail.isEmpty() || metrics.horizontalAdvance(tail) > width)) {
            return head + tail;
        }
    }
    return text;
}

QStringList pathLines(const QFontMetricsF& metrics, const QString& path, double width, qsizetype limit) {
    QStringList lines;
    for (qsizetype start = 0; start < path.size() && lines.size() != limit;) {
        const qsizetype end = pathLineEnd(metrics, path, start, width);
        lines << path.mid(start, end - start);
        start = end;
    }
    return lines;
}

} // namespace qnt
