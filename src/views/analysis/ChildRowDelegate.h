#pragma once

#include "model/FileNode.h"
#include "views/analysis/CountLines.h"

#include <QStyledItemDelegate>

namespace qnt {

class AppState;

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

private:
    void paintChild(QPainter& painter, const QRectF& row, const FileNode& node, const FileNode* parent, bool selected,
                    bool hovering) const;
    void paintSummary(QPainter& painter, const QRectF& row, const FileNode& directory) const;
    AppState& m_state;
    mutable CountLines m_countLines;
};

} // namespace qnt
