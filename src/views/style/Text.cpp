#include "views/style/Text.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>
#include <vector>

namespace qnt {

namespace {

bool isSpaceAt(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && text.at(i).category() == QChar::Separator_Space;
}

// The end of the line of path that starts at start.
qsizetype pathLineEnd(const QFontMetricsF& metrics, const QString& path, qsizetype start, double width) {
    const qsizetype size = path.size();
    const auto widthTo = [&](qsizetype end) { return metrics.horizontalAdvance(path.mid(start, end - start)); };
    // The longest prefix that fits; widths grow with the prefix, so a search finds it, between the
    // longest prefix known to fit (at least one character: a line is never empty) and the
    // shortest known not to. Each prefix measured is guessed from the widths measured so far, at
    // first from the font's average character: a line costs a few measures of about its own
    // length, not a dozen, nor what the rest of a path far longer than it does. Halving takes
    // over where guessing does not close in.
    qsizetype lo = start + 1;
    qsizetype hi = size + 1;
    qsizetype known = start; // the end of the longest prefix measured to fit, and its width
    double knownWidth = 0;
    double hiWidth = 0;
    const double average = std::max(1.0, metrics.averageCharWidth());
    qsizetype next = start + std::max<qsizetype>(2, qsizetype(std::ceil(width / average * 1.25)));
    for (int guesses = 0; lo + 1 < hi; ++guesses) {
        const qsizetype end = std::clamp(next, lo + 1, std::min(hi - 1, size));
        const double measured = widthTo(end);
        if (measured <= width) {
            lo = end;
            known = end;
            knownWidth = measured;
        } else {
            hi = end;
            hiWidth = measured;
        }
        if (hi > size) {
            // Nothing too wide yet: a little past where the widths so far say the room ends.
            next = knownWidth > 0 ? start + qsizetype(std::ceil(double(known - start) * width / knownWidth * 1.25))
                                  : 2 * end - start;
        } else if (guesses < 4 && hiWidth > knownWidth) {
            next = known + qsizetype((width - knownWidth) / (hiWidth - knownWidth) * double(hi - known));
        } else {
            next = lo + (hi - lo) / 2;
        }
    }
    if (lo >= size) {
        return size;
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

double widthUpTo(const QFontMetricsF& metrics, const QString& text, double cap) {
    // A start already wider than the cap tells without the rest, however long.
    if (text.size() > kMeasuredPiece && widerThan(metrics, text, cap)) {
        return cap;
    }
    return std::min(metrics.horizontalAdvance(text), cap);
}

double MeasuredWidth::of(const QString& text, const QFont& font) {
    if (m_measured && text == m_text && font == m_font) {
        return m_width;
    }
    m_text = text;
    m_font = font;
    m_measured = true;
    const QFontMetricsF metrics(font);
    m_width = m_cap > 0 ? widthUpTo(metrics, text, m_cap) : metrics.horizontalAdvance(text);
    return m_width;
}

namespace {

// The nearest place at or before at in text where no character is split; only the few characters
// around it are looked at, whatever the text's length.
qsizetype characterBoundaryBefore(const QString& text, qsizetype at) {
    constexpr qsizetype kAround = 32;
    const qsizetype from = std::max<qsizetype>(0, at - kAround);
    const QString around = text.mid(from, std::min(text.size(), at + kAround) - from);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, around);
    characters.setPosition(at - from);
    if (characters.isAtBoundary()) {
        return at;
    }
    const qsizetype before = characters.toPreviousBoundary();
    return before > 0 ? from + before : from;
}

} // namespace

QString middleShortened(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    const qsizetype half = std::max<qsizetype>(1, limit / 2);
    const qsizetype headEnd = characterBoundaryBefore(text, half);
    const qsizetype tailStart = std::max(headEnd, characterBoundaryBefore(text, text.size() - half));
    return text.left(headEnd) + QChar(0x2026) + text.mid(tailStart);
}

QString withNaturalEllipsis(QString shortened, Qt::TextElideMode mode) {
    const QChar ellipsis(0x2026);
    const qsizetype at = mode == Qt::ElideLeft ? shortened.indexOf(ellipsis) : shortened.lastIndexOf(ellipsis);
    if (at < 0) {
        return shortened;
    }
    // These vowels are written before the consonant they follow in speech and belong with it;
    // alone before the ellipsis they are drawn on a dotted circle.
    const auto writtenBefore = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0E40 && u <= 0x0E44) || (u >= 0x0EC0 && u <= 0x0EC4);
    };
    qsizetype ellipsisAt = at;
    if (mode != Qt::ElideLeft) {
        while (ellipsisAt > 0 && writtenBefore(shortened.at(ellipsisAt - 1))) {
            shortened.remove(--ellipsisAt, 1);
        }
    }
    // An ellipsis at an end takes the direction of the line, or of the isolate a name is set in,
    // and so would stand beside where a right-to-left name begins. A right-to-left mark on its
    // outer side makes it part of the run of letters it cuts, whose end it then marks.
    const auto cutsRightToLeft = [&](qsizetype from, qsizetype step) {
        for (qsizetype i = from; i >= 0 && i < shortened.size(); i += step) {
            switch (shortened.at(i).direction()) {
            case QChar::DirR:
            case QChar::DirAL:
                return true;
            case QChar::DirL:
            case QChar::DirLRI:
            case QChar::DirRLI:
            case QChar::DirFSI:
            case QChar::DirPDI:
                return false;
            default:
                break; // spaces, digits and marks take their direction from around them
            }
        }
        return false;
    };
    // Only the marks that open or close an isolate may stand between the ellipsis and the text's end.
    const auto onlyIsolateEnds = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const QChar::Direction d = shortened.at(i).direction();
            if (d != QChar::DirPDI && d != QChar::DirLRI && d != QChar::DirRLI && d != QChar::DirFSI) {
                return false;
            }
        }
        return true;
    };
    const QChar mark(0x200F);
    if (mode == Qt::ElideRight && onlyIsolateEnds(ellipsisAt + 1, shortened.size()) &&
        cutsRightToLeft(ellipsisAt - 1, -1)) {
        shortened.insert(ellipsisAt + 1, mark);
    } else if (mode == Qt::ElideLeft && onlyIsolateEnds(0, ellipsisAt) && cutsRightToLeft(ellipsisAt + 1, 1)) {
        shortened.insert(ellipsisAt, mark);
    }
    return shortened;
}

QStringList middleLines(const QStringList& lines, qsizetype limit) {
    if (lines.size() <= limit) {
        return lines;
    }
    const qsizetype head = std::max<qsizetype>(1, (limit - 1) / 2);
    const qsizetype tail = std::max<qsizetype>(1, limit - 1 - head);
    return lines.mid(0, head) + QStringList{QString(QChar(0x2026))} + lines.mid(lines.size() - tail);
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

namespace qnt {

namespace {

// Where the quoted parts of text lie: what stands between an opening quotation mark and its
// closing one, less the spaces some languages set inside the marks (« %@ »). A straight quote (the
// Korean tables quote with '%@') opens only where no letter stands before it: inside a word it is
// an apostrophe ("an item's owner").
std::vector<std::pair<qsizetype, qsizetype>> quotedParts(const QString& text) {
    static const QString opening = QStringLiteral("\u201C\u201E\u00AB\u2039\u300C\u300E'\"");
    static const QString closing = QStringLiteral("\u201D\u201C\u00BB\u203A\u300D\u300F'\"");
    std::vector<std::pair<qsizetype, qsizetype>> parts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype kind = opening.indexOf(text[i]);
        if (kind < 0) {
            continue;
        }
        if (text[i].unicode() < 0x80 && i > 0 && text[i - 1].isLetterOrNumber()) {
            continue;
        }
        const qsizetype close = text.indexOf(closing[kind], i + 1);
        if (close < 0) {
            break;
        }
        qsizetype start = i + 1;
        qsizetype end = close;
        while (start < end && text[start].isSpace()) {
            ++start;
        }
        while (end > start && text[end - 1].isSpace()) {
            --end;
        }
        if (end - start > 1) {
            parts.emplace_back(start, end - start);
        }
        i = close;
    }
    return parts;
}

} // namespace

QString elidedQuotedFirst(const QFontMetricsF& metrics, const QString& text, double width) {
    if (!widerThan(metrics, text, width)) {
        return text;
    }
    const auto parts = quotedParts(text);
    std::vector<QString> shown;
    for (const auto& [start, length] : parts) {
        // A part far wider than the room (a path thousands of levels deep) is measured by its
        // ends alone, which shorten as the whole part does.
        shown.push_back(endsThatCanShow(metrics, text.mid(start, length), Qt::ElideMiddle, width));
    }
    const auto assemble = [&] {
        QString out;
        qsizetype at = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            out += text.mid(at, parts[k].first - at) + shown[k];
            at = parts[k].first + parts[k].second;
        }
        return out + text.mid(at);
    };
    QString result = assemble();
    // The widest quoted part first; each is shortened by as much as the sentence is too wide, or
    // down to its ellipsis.
    std::vector<std::size_t> order(parts.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return metrics.horizontalAdvance(shown[a]) > metrics.horizontalAdvance(shown[b]);
    });
    for (const std::size_t k : order) {
        const double excess = metrics.horizontalAdvance(result) - width;
        if (excess <= 0) {
            return result;
        }
        const double room = std::max(0.0, metrics.horizontalAdvance(shown[k]) - excess);
        shown[k] = elided(metrics, shown[k], Qt::ElideMiddle, room);
        if (shown[k].isEmpty()) {
            shown[k] = QString(QChar(0x2026));
        }
        result = assemble();
    }
    return widerThan(metrics, result, width) ? elided(metrics, result, Qt::ElideRight, width) : result;
}

} // namespace qnt
