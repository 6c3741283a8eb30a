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
    // Negating count + 1 before the unsigned cast keeps the most negative int64 from overflowing;
    // -5 gives 4 + 1 = 5.
    const std::uint64_t magnitude = count < 0 ? std::uint64_t(-(count + 1)) + 1 : std::uint64_t(count);
    qsizetype digits = 1;
    for (std::uint64_t n = magnitude / 10; n > 0; n /= 10) {
        ++digits;
    }
    // One separator per full group of three after the first digit: 1234567 has 7 digits and 2
    // separators, so 9 characters, plus 1 for a sign.
    return digits + (digits - 1) / 3 + (count < 0 ? 1 : 0);
}

} // namespace

CountLines::CountLines(QFont font) : m_font(std::move(font)) {
    const QFontMetricsF metrics(m_font);
    m_narrowestDigit = metrics.horizontalAdvance(QLatin1Char('0'));
    for (const QChar c : QStringLiteral("0123456789")) {
        m_narrowestDigit = std::min(m_narrowestDigit, metrics.horizontalAdvance(c));
    }
    // Group separators are counted too, so every character charactersOf counts is at most
    // m_widestDigit wide.
    for (const QChar c : QStringLiteral("0123456789,.' \u00A0\u202F")) {
        m_widestDigit = std::max(m_widestDigit, metrics.horizontalAdvance(c));
    }
}

double CountLines::wordsWidth(const FileNode& node) {
    std::optional<double>* folder = nullptr;
    QString fileKind;
    if (node.isDirectory) {
        // Three flags packed into bits give the index 0 to 7: package, unread, holds unread
        // content.
        folder = &m_folderWords[std::size_t(node.isPackage) | std::size_t(node.contentUnread()) << 1 |
                                std::size_t(node.holdsUnreadContent) << 2];
        if (*folder) {
            return **folder;
        }
    } else {
        fileKind = qs(node.kindLabel()) + QString::number(int(node.holdsUnreadContent));
        if (const auto found = m_fileWords.constFind(fileKind); found != m_fileWords.constEnd()) {
            return *found;
        }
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
    if (folder != nullptr) {
        *folder = words;
    } else {
        m_fileWords.insert(fileKind, words);
    }
    return words;
}

double CountLines::most(const FileNode& node) {
    return wordsWidth(node) + double(charactersOf(node.dirCount) + charactersOf(node.fileCount)) * m_widestDigit;
}

int CountLines::of(const FileNode& node, double room) {
    // Measured line counts hold only for one room, so a new room drops them all.
    if (room != m_room) {
        m_room = room;
        m_measured.clear();
    }
    if (most(node) <= room) {
        return 1;
    }
    const QString counts = ChildrenModel::subtitle(node);
    if (const auto found = m_measured.constFind(counts); found != m_measured.constEnd()) {
        return *found;
    }
    // The room is kept at least 1, and an empty wrap still counts as one line.
    const int lines = int(std::max<qsizetype>(1, wrappedLines(m_font, counts, std::max(1.0, room)).size()));
    m_measured.insert(counts, lines);
    return lines;
}

} // namespace qnt
