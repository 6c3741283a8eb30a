#include "views/style/Text.h"

#include "platform/UnicodeText.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace qnt {

namespace {

constexpr qsizetype kAround = 32;

// The nearest place at or before at in text where no character is split.
qsizetype wholeCharactersBefore(const QString& text, qsizetype at) {
    while (at > 0 && !wholeCharactersAt(text, at)) {
        --at;
    }
    return std::max<qsizetype>(at, 0);
}

// The nearest place at or after at in text where no character is split.
qsizetype wholeCharactersAfter(const QString& text, qsizetype at) {
    while (at < text.size() && !wholeCharactersAt(text, at)) {
        ++at;
    }
    return std::min(at, text.size());
}

bool isSpaceAt(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && text.at(i).category() == QChar::Separator_Space;
}

// Whether the character at i (a surrogate pair read whole) is a letter or a digit.
bool letterOrNumberAt(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size()) {
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text.at(i + 1)));
    }
    return c.isLetterOrNumber();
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
    qsizetype end = wholeCharactersBefore(path, lo);
    for (qsizetype at = end; at > start; at = wholeCharactersBefore(path, at - 1)) {
        if (!isSpaceAt(path, at - 1) && !isSpaceAt(path, at)) {
            return at;
        }
    }
    // Nowhere to break but beside a space: as much as fits, and at least one whole character.
    if (end <= start) {
        end = wholeCharactersAfter(path, start + 1);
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

bool wholeCharactersAt(const QString& text, qsizetype at) {
    if (at <= 0 || at >= text.size()) {
        return at == 0 || at == text.size();
    }
    const qsizetype from = std::max<qsizetype>(0, at - kAround);
    const QString around = text.mid(from, std::min(text.size(), at + kAround) - from);
    // The toolkit keeps an Indic syllable whole but parts a Myanmar killer from its letter; Unicode's
    // clusters do the reverse: a place is whole where both agree.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, around);
    characters.setPosition(at - from);
    return characters.isAtBoundary() &&
           UnicodeText::isClusterBoundary(
               std::u16string_view(reinterpret_cast<const char16_t*>(around.utf16()), std::size_t(around.size())),
               std::size_t(at - from));
}

namespace {

bool opensIsolate(QChar c) {
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
}

constexpr QChar kIsolateEnd(0x2069);

// Where the isolate that is open at at in text begins (its opening mark), or -1 where none is. A
// name is isolated alone (oneLine) and isolates never nest there; none spans a "/" of a path, so
// the search stops there and costs no more than a name.
qsizetype openIsolateAt(const QString& text, qsizetype at) {
    for (qsizetype i = std::min(at, text.size()) - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (opensIsolate(c)) {
            return i;
        }
        if (c == kIsolateEnd || c == QLatin1Char('/')) {
            return -1;
        }
    }
    return -1;
}

// text with what lies between headEnd and tailStart replaced by an ellipsis. An isolate that the
// cut opens or closes stays one: where the ellipsis stands inside a single name, it stays inside its
// isolate, in the name's direction; where it replaces the end of one and the start of another, the
// first is closed before it and the second reopened after it, each in its own direction.
QString joinedAtEllipsis(const QString& text, qsizetype headEnd, qsizetype tailStart) {
    const QChar ellipsis(0x2026);
    const qsizetype headIsolate = openIsolateAt(text, headEnd);
    const qsizetype tailIsolate = tailStart < text.size() ? openIsolateAt(text, tailStart) : -1;
    QString joined = text.left(headEnd);
    if (headIsolate >= 0 && headIsolate == tailIsolate) {
        return joined + ellipsis + text.mid(tailStart);
    }
    if (headIsolate >= 0) {
        // The ellipsis replaces the name's end: it stands inside its isolate.
        joined += ellipsis;
        joined += kIsolateEnd;
        if (tailIsolate >= 0) {
            joined += text.at(tailIsolate);
        }
        return joined + text.mid(tailStart);
    }
    if (tailIsolate >= 0) {
        // The ellipsis replaces the name's start: it stands inside its isolate.
        return joined + text.at(tailIsolate) + ellipsis + text.mid(tailStart);
    }
    return joined + ellipsis + text.mid(tailStart);
}

} // namespace

QString middleShortened(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    const qsizetype half = std::max<qsizetype>(1, limit / 2);
    const qsizetype headEnd = wholeCharactersBefore(text, half);
    const qsizetype tailStart = std::max(headEnd, wholeCharactersBefore(text, text.size() - half));
    return joinedAtEllipsis(text, headEnd, tailStart);
}

QString withNaturalEllipsis(QString shortened, Qt::TextElideMode mode) {
    const QChar ellipsis(0x2026);
    const qsizetype at = mode == Qt::ElideLeft ? shortened.indexOf(ellipsis) : shortened.lastIndexOf(ellipsis);
    if (at < 0) {
        return shortened;
    }
    const qsizetype ellipsisAt = at;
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

namespace {

// Where the toolkit's shortening of text cut it: the length of the start and of the end it kept
// around its ellipsis, or nothing where the shortened text is not such a start and end.
std::optional<std::pair<qsizetype, qsizetype>> keptEnds(const QString& text, const QString& shortened) {
    const QChar ellipsis(0x2026);
    for (qsizetype at = shortened.lastIndexOf(ellipsis); at >= 0; at = shortened.lastIndexOf(ellipsis, at - 1)) {
        const qsizetype tail = shortened.size() - at - 1;
        if (at + tail <= text.size() && QStringView(shortened).left(at) == QStringView(text).left(at) &&
            QStringView(shortened).right(tail) == QStringView(text).right(tail)) {
            return std::pair{at, tail};
        }
        if (at == 0) {
            break;
        }
    }
    return std::nullopt;
}

} // namespace

QString elided(const QFontMetricsF& metrics, const QString& text, Qt::TextElideMode mode, double width) {
    const QString ends = endsThatCanShow(metrics, text, mode, width);
    for (double room = width; room > 0; room -= 1) {
        const QString shortened = metrics.elidedText(ends, mode, room);
        if (shortened == ends) {
            return shortened;
        }
        if (shortened.isEmpty()) {
            // The toolkit gives nothing where no character fits beside the ellipsis, at some widths
            // where the ellipsis alone would.
            break;
        }
        QString result = shortened;
        // What is kept of the ends is the whole text's start and end (endsThatCanShow keeps them).
        if (const auto kept = keptEnds(text, shortened)) {
            const qsizetype headEnd = wholeCharactersBefore(text, kept->first);
            const qsizetype tailStart = std::max(headEnd, wholeCharactersAfter(text, text.size() - kept->second));
            result = joinedAtEllipsis(text, headEnd, tailStart);
        }
        result = withNaturalEllipsis(result, mode);
        if (metrics.horizontalAdvance(result) <= width) {
            return result;
        }
    }
    const QString ellipsis(QChar(0x2026));
    return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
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

std::vector<std::pair<qsizetype, qsizetype>> wrappedRanges(const QFont& font, const QString& text, double width,
                                                           const std::function<void(QTextLine&)>& adjust) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (adjust) {
            adjust(line);
        }
        ranges.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return ranges;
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

namespace {

// Where each quoted part of text stands with its quotation marks, and the spaces some languages set
// inside them: the unit a line keeps together.
struct QuotedUnit {
    qsizetype start = 0; // of the part
    qsizetype length = 0;
    qsizetype from = 0; // of the unit
    qsizetype to = 0;
};

std::vector<QuotedUnit> quotedUnits(const QString& text) {
    std::vector<QuotedUnit> units;
    for (const auto& [start, length] : quotedParts(text)) {
        qsizetype from = start;
        while (from > 0 && text.at(from - 1).isSpace()) {
            --from;
        }
        qsizetype to = start + length;
        while (to < text.size() && text.at(to).isSpace()) {
            ++to;
        }
        units.push_back({start, length, std::max<qsizetype>(0, from - 1), std::min(text.size(), to + 1)});
    }
    return units;
}

} // namespace

QString quotedPartsWithin(const QFontMetricsF& metrics, const QString& text, double width) {
    QString result;
    qsizetype at = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (const QuotedUnit& unit : quotedUnits(text)) {
        // The marks around the part, and what clings to the closing one up to where a line may end
        // ("” ;", "'이기도 "), stand on its line too. Lines keep Hangul words whole, as the finder of
        // breaks does not know.
        qsizetype clinging = unit.to;
        if (clinging < text.size() && text.at(clinging).script() == QChar::Script_Hangul) {
            while (clinging < text.size() && !text.at(clinging).isSpace()) {
                ++clinging;
            }
        } else if (clinging < text.size()) {
            breaks.setPosition(clinging);
            clinging = breaks.isAtBoundary() ? clinging : std::max(clinging, breaks.toNextBoundary());
        }
        const QString around = text.mid(unit.from, unit.start - unit.from) +
                               text.mid(unit.start + unit.length, clinging - unit.start - unit.length);
        const double room = width - metrics.horizontalAdvance(around);
        const QString part = text.mid(unit.start, unit.length);
        result += text.mid(at, unit.start - at);
        result += widerThan(metrics, part, room) ? elided(metrics, part, Qt::ElideMiddle, std::max(0.0, room)) : part;
        at = unit.start + unit.length;
    }
    return result + text.mid(at);
}

QStringList sentenceLines(const QFont& font, const QString& sentence, double width) {
    const QString text = quotedPartsWithin(QFontMetricsF(font), sentence, width);
    // A line may end before each unit, as the toolkit does not let it before an opening quotation
    // mark after a space ("at “"): the text is laid out with a zero-width space there, taken out of
    // the lines again.
    const QChar opportunity(0x200B);
    QString laidOut;
    std::vector<QuotedUnit> units;
    qsizetype at = 0;
    for (QuotedUnit unit : quotedUnits(text)) {
        laidOut += text.mid(at, unit.from - at);
        at = unit.from;
        if (unit.from > 0) {
            laidOut += opportunity;
        }
        const qsizetype shift = laidOut.size() - unit.from;
        unit.from += shift;
        unit.to += shift;
        units.push_back(unit);
    }
    laidOut += text.mid(at);

    QStringList lines;
    for (const auto& [start, length] : wrappedRanges(font, laidOut, width, [&](QTextLine& line) {
             const qsizetype end = line.textStart() + line.textLength();
             for (const QuotedUnit& unit : units) {
                 if (unit.from > line.textStart() && unit.from < end && end < unit.to) {
                     line.setLineWidth(QFontMetricsF(font).horizontalAdvance(
                         laidOut.mid(line.textStart(), unit.from - line.textStart())));
                     return;
                 }
             }
         })) {
        lines << laidOut.mid(start, length).remove(opportunity);
    }
    return withoutLoneLastCharacter(lines);
}

QStringList withoutLoneLastCharacter(QStringList lines) {
    if (lines.size() < 2) {
        return lines;
    }
    const QString before = lines[lines.size() - 2];
    const QString text = before + lines.last();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(before.size());
    if (characters.toNextBoundary() != text.size() || !letterOrNumberAt(text, before.size())) {
        return lines;
    }
    // The last characters of the line before, up to three of them (a small kana or a mark may not
    // begin a line), go down with it where a line may begin before them; the line before keeps two
    // at least, and no space lies between.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    characters.setPosition(before.size());
    for (int moved = 1; moved <= 3; ++moved) {
        const qsizetype at = characters.toPreviousBoundary();
        if (at <= 0 || !letterOrNumberAt(text, at)) {
            return lines;
        }
        breaks.setPosition(at);
        if (breaks.isAtBoundary()) {
            QTextBoundaryFinder kept(QTextBoundaryFinder::Grapheme, text);
            kept.setPosition(at);
            if (kept.toPreviousBoundary() <= 0) {
                return lines;
            }
            lines[lines.size() - 2] = text.left(at);
            lines.last() = text.mid(at);
            return lines;
        }
    }
    return lines;
}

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
