#include "views/analysis/CountLines.h"

#include "views/analysis/ChildrenModel.h"
#include "views/style/Text.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qnt {

namespace {

// The characters a count can take: its digits, the separators of its groups and a sign.
qsizetype charactersOf(std::int64_t count) {
    const std::uint64_t magnitude = count < 0 ? std::uint64_t(-(count + 1)) + 1 : std::uint64_t(count);
    qsizetype digits = 1;
    for (std::uint64_t n = magnitude / 10; n > 0; n /= 10) {
        ++digits;
    }
    return digits + (digits - 1) / 3 + (count < 0 ? 1 : 0);
}

// What tells one kind of row's words from another's: a folder's, a package's, one whose content
// could not be read, lower bounds or not, and a file's kind.
QString kindOf(const FileNode& node) {
    QString kind = QString::number(int(node.isDirectory)) + QString::number(int(node.isPackage)) +
                   QString::number(int(node.contentUnread())) + QString::number(int(node.holdsUnreadContent));
    if (!node.isDirectory) {
        kind += qs(node.kindLabel());
    }
    return kind;
}

} // namespace

CountLines::CountLines(QFont font) : m_font(std::move(font)) {
    const QFontMetricsF metrics(m_font);
    m_narrowestDigit = metrics.horizontalAdvance(QLatin1Char('0'));
    for (const QChar c : QStringLiteral("0123456789")) {
        m_narrowestDigit = std::min(m_narrowestDigit, metrics.horizontalAdvance(c));
    }
    for (const QChar c : QStringLiteral("0123456789,.' \u00A0\u202F")) {
        m_widestDigit = std::max(m_widestDigit, metrics.horizontalAdvance(c));
    }
}

double CountLines::wordsWidth(const FileNode& node) {
    const QString kind = kindOf(node);
    if (const auto found = m_words.constFind(kind); found != m_words.constEnd()) {
        return *found;
    }
    // One and two of each count give every form the tables have of the words (a language's "one"
    // and "other"); their two digits come off again.
    const FileNode::Ptr standIn =
        node.isDirectory ? FileNode::makeDirectory("x") : FileNode::makeFile(node.name, 0, 0, std::nullopt);
    standIn->isPackage = node.isPackage;
    standIn->isUnreadable = node.isUnreadable;
    standIn->isUnenterable = node.isUnenterable;
    standIn->holdsUnreadContent = node.holdsUnreadContent;
    const QFontMetricsF metrics(m_font);
    double widest = 0;
    for (const std::int64_t folders : {1, 2}) {
        for (const std::int64_t files : {1, 2}) {
            standIn->dirCount = folders;
            standIn->fileCount = files;
            widest = std::max(widest, metrics.horizontalAdvance(ChildrenModel::subtitle(*standIn)));
        }
    }
    const double words = widest - 2 * m_narrowestDigit;
    m_words.insert(kind, words);
    return words;
}

int CountLines::of(const FileNode& node, double room) {
    if (room != m_room) {
        m_room = room;
        m_measured.clear();
    }
    const double most =
        wordsWidth(node) + double(charactersOf(node.dirCount) + charactersOf(node.fileCount)) * m_widestDigit;
    if (most <= room) {
        return 1;
    }
    const QString counts = ChildrenModel::subtitle(node);
    if (const auto found = m_measured.constFind(counts); found != m_measured.constEnd()) {
        return *found;
    }
    const int lines = int(std::max<qsizetype>(1, wrappedLines(m_font, counts, std::max(1.0, room)).size()));
    m_measured.insert(counts, lines);
    return lines;
}

} // namespace qnt
