#include "views/style/Text.h"

#include <QTextBoundaryFinder>

namespace qnt {

namespace {

bool isSpaceAt(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && text.at(i).category() == QChar::Separator_Space;
}

// The end of the line of path that starts at start.
qsizetype pathLineEnd(const QFontMetricsF& metrics, const QString& path, qsizetype start, double width) {
    const auto fits = [&](qsizetype end) { return metrics.horizontalAdvance(path.mid(start, end - start)) <= width; };
    if (fits(path.size())) {
        return path.size();
    }
    // The longest prefix that fits; widths grow with the prefix, so a binary search finds it.
    qsizetype lo = start + 1;
    qsizetype hi = path.size() - 1;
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

QStringList pathLines(const QFontMetricsF& metrics, const QString& path, double width) {
    QStringList lines;
    for (qsizetype start = 0; start < path.size();) {
        const qsizetype end = pathLineEnd(metrics, path, start, width);
        lines << path.mid(start, end - start);
        start = end;
    }
    return lines;
}

} // namespace qnt
