#pragma once

#include "model/FileNode.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QListView;
class QToolButton;

namespace qnt {

class AppState;

// The rows of the children list: every child of one directory, in the chosen order, then one
// summary row for the small files folded into the directory when it has any.
class ChildrenModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class SortMode { size, name };
    enum Role { NodeRole = Qt::UserRole + 1, IsSummaryRole };

    explicit ChildrenModel(QObject* parent = nullptr);

    // Takes the directory's children afresh (a copy of the list, sorted stably).
    void reset(FileNode::Ptr directory, SortMode mode);
    [[nodiscard]] const FileNode::Ptr& directory() const { return m_directory; }
    [[nodiscard]] SortMode sortMode() const { return m_mode; }
    [[nodiscard]] const std::vector<FileNode::Ptr>& children() const { return m_children; }
    [[nodiscard]] bool hasSummaryRow() const { return m_directory && m_directory->smallFileCount >= 1; }
    // The node of a row; null for the summary row.
    [[nodiscard]] FileNode::Ptr nodeAt(int row) const;
    // The row of a node (by identity), or -1.
    [[nodiscard]] int rowOf(const FileNode* node) const;

    // The children in display order: by size (larger first) or by name (Finder-like order);
    // equal ones keep their order in the tree.
    [[nodiscard]] static std::vector<FileNode::Ptr> sortedChildren(const FileNode& directory, SortMode mode);
    // A child's share of its directory: min(size / parent size, 1), 0 for a parent under 1 byte.
    [[nodiscard]] static double share(const FileNode& node, const FileNode* parent);
    // The row's second line: package, folder or file wording.
    [[nodiscard]] static QString subtitle(const FileNode& node);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    FileNode::Ptr m_directory;
    SortMode m_mode = SortMode::size;
    std::vector<FileNode::Ptr> m_children;
};

// Paints one child row (share bar, highlight, icon, name, subtitle, size and share) or the
// small-files summary row. The selection comes from the shared state, not from the view.
class ChildRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ChildRowDelegate(AppState& state, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintChild(QPainter& painter, const QRectF& row, const FileNode& node, const FileNode* parent, bool selected,
                    bool hovering) const;
    void paintSummary(QPainter& painter, const QRectF& row, const FileNode& directory) const;
    AppState& m_state;
};

// The upper half of the analysis side panel: "当前目录" with the child count, the sort menu, and
// the list of the current directory's children (built lazily: folders can hold tens of
// thousands). A click selects, a double click enters, the context menu reveals or copies.
class ChildrenList : public QWidget {
    Q_OBJECT
public:
    explicit ChildrenList(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] ChildrenModel* model() const { return m_model; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] QToolButton* sortButton() const { return m_sortButton; }
    void setSortMode(ChildrenModel::SortMode mode);

    // The index of a node's row, for tests and scrolling.
    [[nodiscard]] QModelIndex indexOf(const FileNode* node) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showContextMenu(const QPoint& pos);
    AppState& m_state;
    ChildrenModel* m_model = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_sortButton = nullptr;
    QWidget* m_fade = nullptr;
    // What the model was filled from: a deletion changes the count or the size.
    const FileNode* m_shownDirectory = nullptr;
    std::size_t m_shownCount = 0;
    std::int64_t m_shownSize = -1;
    const FileNode* m_shownSelection = nullptr;
};

} // namespace qnt
