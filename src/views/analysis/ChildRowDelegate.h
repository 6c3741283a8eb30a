#pragma once

#include "model/FileNode.h"
#include "views/analysis/CountLines.h"

#include <QStyledItemDelegate>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qnt {

class AppState;
class ChildrenModel;

// Paints one child row (share bar, highlight, icon, name, subtitle, size and share) or the
// small-files summary row. The selection comes from the shared state, not from the view. The
// program's own words in a row (the counts under a name, the summary's title and note) are read
// whole: where they do not fit a line they wrap at their words, and the row grows by the lines they
// take at the list's width.
class ChildRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ChildRowDelegate(AppState& state, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether every row of model takes the height of one line of counts in a list width wide: the
    // list may then take its rows as all of one height, which spares it asking each of 100,000
    // rows for its own at every layout. The children of a folder are looked through once for the
    // most their counts can take.
    [[nodiscard]] bool rowsOfOneLine(const ChildrenModel& model, double width) const;

private:
    void paintChild(QPainter& painter, const QRectF& row, const FileNode& node, const FileNode* parent, bool selected,
                    bool hovering) const;
    void paintSummary(QPainter& painter, const QRectF& row, const FileNode& directory) const;
    AppState& m_state;
    // What every row's height is measured from, made once: a list of 100,000 rows asks for each
    // one's, and the font setting cannot change while the page exists (the window is rebuilt).
    mutable CountLines m_countLines;
    double m_oneLineRow;
    double m_shareColumn;
    double m_countsLineSpacing;
    // The folder whose children were looked through last, with their number and its size then.
    struct Looked {
        const FileNode* directory = nullptr;
        std::size_t children = 0;
        std::int64_t size = 0;
        bool operator==(const Looked&) const = default;
    };
    mutable std::optional<Looked> m_looked;
    mutable double m_mostCounts = 0;
};

} // namespace qnt
