#include "views/analysis/ChildrenModel.h"

#include "l10n/Formatters.h"
#include "platform/Collation.h"
#include "views/style/Text.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

namespace qnt {

ChildrenModel::ChildrenModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<FileNode::Ptr> ChildrenModel::sortedChildren(const FileNode& directory, SortMode mode) {
    std::vector<FileNode::Ptr> children = directory.children;
    if (mode == SortMode::size) {
        std::stable_sort(children.begin(), children.end(),
                         [](const FileNode::Ptr& a, const FileNode::Ptr& b) { return a->size > b->size; });
        return children;
    }
    // One collation per name rather than one per comparison: a folder of 100,000 folders sorts in
    // a tenth of the time.
    std::vector<std::string> keys;
    keys.reserve(children.size());
    for (const FileNode::Ptr& child : children) {
        keys.push_back(Collation::standardSortKey(child->name));
    }
    std::vector<std::size_t> order(children.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<FileNode::Ptr> sorted;
    sorted.reserve(children.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(children[i]));
    }
    return sorted;
}

double ChildrenModel::share(const FileNode& node, const FileNode* parent) {
    if (!parent || parent->size < 1) {
        return 0;
    }
    return std::min(double(node.size) / double(parent->size), 1.0);
}

QString ChildrenModel::subtitle(const FileNode& node) {
    if (node.isDirectory && node.contentUnread()) {
        // Its counts would read as an empty folder.
        return qs(L10n::t("内容无法读取"));
    }
    // Below a folder the scan could not read whole, the counts are lower bounds, as the inspector
    // says them.
    const Count files = Count::grouped(node.fileCount);
    if (node.isDirectory && node.isPackage) {
        return qs(node.holdsUnreadContent ? L10n::format("应用/资源包 · 至少 %@ 个文件", {files})
                                          : L10n::format("应用/资源包 · %@ 个文件", {files}));
    }
    if (node.isDirectory) {
        const Count folders = Count::plain(node.dirCount);
        return qs(node.holdsUnreadContent ? L10n::format("至少 %@ 个子目录 · 至少 %@ 个文件", {folders, files})
                                          : L10n::format("%@ 个子目录 · %@ 个文件", {folders, files}));
    }
    return qs(L10n::format("%@ · %@ 个文件", {oneLineText(node.kindLabel()), Count::grouped(node.fileCount)}));
}

QString ChildrenModel::smallFilesTitle(const FileNode& directory) {
    return qs(L10n::format("其余 %@ 个小文件", {Count::grouped(directory.smallFileCount)}));
}

void ChildrenModel::reset(FileNode::Ptr directory, SortMode mode) {
    beginResetModel();
    m_directory = std::move(directory);
    m_mode = mode;
    m_children = m_directory ? sortedChildren(*m_directory, mode) : std::vector<FileNode::Ptr>{};
    endResetModel();
}

FileNode::Ptr ChildrenModel::nodeAt(int row) const {
    return row >= 0 && std::size_t(row) < m_children.size() ? m_children[std::size_t(row)] : nullptr;
}

int ChildrenModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return int(m_children.size()) + (hasSummaryRow() ? 1 : 0);
}

QVariant ChildrenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const FileNode::Ptr node = nodeAt(index.row());
    switch (role) {
    case IsSummaryRole:
        return !node;
    case Qt::DisplayRole:
        return node ? oneLine(node->displayName()) : QVariant();
    case Qt::ToolTipRole:
        return node ? oneLine(node->path()) : QVariant();
    default:
        return {};
    }
}

} // namespace qnt
