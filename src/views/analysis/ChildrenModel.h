#pragma once

#include "model/FileNode.h"

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace qnt {

// The rows of the children list: every child of one directory, in the chosen order, then one
// summary row for the small files folded into the directory when it has any.
class ChildrenModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class SortMode { size, name };
    enum Role { IsSummaryRole = Qt::UserRole + 1 };

    explicit ChildrenModel(QObject* parent = nullptr);

    // Takes the directory's children afresh (a copy of the list, sorted stably). A folder of
    // thousands is sorted by name on a worker: the rows keep their order (a folder newly shown,
    // the tree's) until the new one is applied; a later reset replaces a sort not yet done.
    void reset(FileNode::Ptr directory, SortMode mode);
    // Whether the rows wait for an order being found aside.
    [[nodiscard]] bool isSorting() const { return m_sorting; }
    [[nodiscard]] const FileNode::Ptr& directory() const { return m_directory; }
    [[nodiscard]] SortMode sortMode() const { return m_mode; }
    [[nodiscard]] bool hasSummaryRow() const { return m_directory && m_directory->smallFileCount >= 1; }
    // The node of a row; null for the summary row.
    [[nodiscard]] FileNode::Ptr nodeAt(int row) const;

    // The children in display order: by size (larger first) or by name (Finder-like order);
    // equal ones keep their order in the tree.
    [[nodiscard]] static std::vector<FileNode::Ptr> sortedChildren(const FileNode& directory, SortMode mode);
    // A child's share of its directory: min(size / parent size, 1), 0 for a parent under 1 byte.
    [[nodiscard]] static double share(const FileNode& node, const FileNode* parent);
    // The row's second line: package, folder or file wording.
    [[nodiscard]] static QString subtitle(const FileNode& node);
    // The summary row's title: how many small files were folded into the directory.
    [[nodiscard]] static QString smallFilesTitle(const FileNode& directory);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    FileNode::Ptr m_directory;
    SortMode m_mode = SortMode::size;
    std::vector<FileNode::Ptr> m_children;
    std::uint64_t m_sorts = 0;
    bool m_sorting = false;
};

} // namespace qnt
