#pragma once

#include "model/FileNode.h"

#include <QFont>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace qnt {

// How many lines the counts under a child's name (ChildrenModel::subtitle) take, set in font at a
// room: one, or as many as wrapping them at their words takes. A folder of 100,000 folders asks for
// every row's height at each layout, so a row's counts are measured only where an upper bound of
// their width does not fit: the widest its kind's words can be, from a few counts measured once per
// kind, and the most its digits can take. A room or font of its own for each object; it remembers
// what it measured until the room changes.
class CountLines {
public:
    explicit CountLines(QFont font);

    [[nodiscard]] int of(const FileNode& node, double room);
    // The most the counts under node's name can take on one line, measured or not.
    [[nodiscard]] double most(const FileNode& node);

private:
    // The widest the words of a node's kind can be with one-digit counts, less those digits.
    [[nodiscard]] double wordsWidth(const FileNode& node);

    QFont m_font;
    double m_widestDigit = 0;
    double m_narrowestDigit = 0;
    double m_room = -1;
    // By kind: a folder's by whether it is a package, could not be read and holds a lower bound; a
    // file's by its kind's name.
    std::array<std::optional<double>, 8> m_folderWords;
    QHash<QString, double> m_fileWords;
    QHash<QString, int> m_measured; // by the counts' text, at m_room
};

} // namespace qnt
