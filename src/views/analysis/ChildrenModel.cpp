#include "views/analysis/ChildrenModel.h"

#include "l10n/Formatters.h"
#include "platform/Collation.h"
#include "views/style/Text.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace qnt {

ChildrenModel::ChildrenModel(QObject* parent) : QAbstractListModel(parent) {}

std::vector<FileNode::Ptr> ChildrenModel::sortedChildren(const FileNode& directory, SortMode mode) {
    const std::vector<FileNode::Ptr>& children = directory.children;
    // The order is found on plain indices and each child is copied once into it: a folder of
    // 100,000 folders is otherwise sorted by moving shared pointers about. Equal ones keep their
    // order in the tree, as the index breaks the tie.
    std::vector<std::uint32_t> order(children.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    if (mode == SortMode::size) {
        std::vector<std::int64_t> sizes;
        sizes.reserve(children.size());
        for (const FileNode::Ptr& child : children) {
            sizes.push_back(child->size);
        }
        std::sort(order.begin(), order.end(), [&sizes](std::uint32_t a, std::uint32_t b) {
            return sizes[a] != sizes[b] ? sizes[a] > sizes[b] : a < b;
        });
    } else {
        // One collation per name rather than one per comparison, the keys side by side in one
        // buffer; their first bytes, packed in an integer beside the index, settle most comparisons
        // without reaching into the buffer.
        std::string buffer;
        std::vector<std::pair<std::size_t, std::size_t>> keys; // offset and length in buffer
        keys.reserve(children.size());
        struct Lead {
            std::uint64_t bytes;
            std::uint32_t index;
        };
        std::vector<Lead> leads;
        leads.reserve(children.size());
        for (const FileNode::Ptr& child : children) {
            const std::string key = Collation::standardSortKey(child->name);
            std::uint64_t bytes = 0;
            for (std::size_t i = 0; i < sizeof bytes; ++i) {
                bytes = (bytes << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
            }
            leads.push_back({bytes, static_cast<std::uint32_t>(keys.size())});
            keys.emplace_back(buffer.size(), key.size());
            buffer += key;
        }
        const std::string_view all(buffer);
        const auto keyOf = [&](std::uint32_t i) { return all.substr(keys[i].first, keys[i].second); };
        std::sort(leads.begin(), leads.end(), [&keyOf](const Lead& a, const Lead& b) {
            if (a.bytes != b.bytes) {
                return a.bytes < b.bytes;
            }
            const int compared = keyOf(a.index).compare(keyOf(b.index));
            return compared != 0 ? compared < 0 : a.index < b.index;
        });
        for (std::size_t i = 0; i < leads.size(); ++i) {
            order[i] = leads[i].index;
        }
    }
    std::vector<FileNode::Ptr> sorted;
    sorted.reserve(children.size());
    for (const std::uint32_t i : order) {
        sorted.push_back(children[i]);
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
