#include "views/analysis/ChildrenModel.h"

#include "app/MainThreadHandover.h"
#include "l10n/Formatters.h"
#include "platform/Collation.h"
#include "views/style/Text.h"

#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qnt {

ChildrenModel::ChildrenModel(QObject* parent) : QAbstractListModel(parent) {}

namespace {

// A folder with this many children is sorted by name on a worker: a collation key for each of
// 100,000 names keeps the main thread tens of milliseconds.
constexpr std::size_t kSortAside = 4096;

// The order of the children's names in the Finder-like collation, equal ones in their given order.
std::vector<std::uint32_t> nameOrder(const std::vector<FileNode::Ptr>& children) {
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
    std::vector<std::uint32_t> order(leads.size());
    for (std::size_t i = 0; i < leads.size(); ++i) {
        order[i] = leads[i].index;
    }
    return order;
}

std::vector<FileNode::Ptr> inOrder(const std::vector<FileNode::Ptr>& children,
                                   const std::vector<std::uint32_t>& order) {
    std::vector<FileNode::Ptr> sorted;
    sorted.reserve(children.size());
    for (const std::uint32_t i : order) {
        sorted.push_back(children[i]);
    }
    return sorted;
}

} // namespace

std::vector<FileNode::Ptr> ChildrenModel::sortedChildren(const FileNode& directory, SortMode mode) {
    const std::vector<FileNode::Ptr>& children = directory.children;
    if (mode == SortMode::name) {
        return inOrder(children, nameOrder(children));
    }
    // The order is found on plain indices and each child is copied once into it: a folder of
    // 100,000 folders is otherwise sorted by moving shared pointers about. Equal ones keep their
    // order in the tree, as the index breaks the tie.
    std::vector<std::int64_t> sizes;
    sizes.reserve(children.size());
    for (const FileNode::Ptr& child : children) {
        sizes.push_back(child->size);
    }
    // The tree mostly keeps a folder's children larger first already.
    if (std::is_sorted(sizes.begin(), sizes.end(), std::greater<>())) {
        return children;
    }
    std::vector<std::uint32_t> order(children.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::sort(order.begin(), order.end(), [&sizes](std::uint32_t a, std::uint32_t b) {
        return sizes[a] != sizes[b] ? sizes[a] > sizes[b] : a < b;
    });
    return inOrder(children, order);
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
    // Whatever an earlier reset left sorting aside is of no use any more.
    const std::uint64_t sort = ++m_sorts;
    if (!directory || mode != SortMode::name || directory->children.size() < kSortAside) {
        beginResetModel();
        m_directory = std::move(directory);
        m_mode = mode;
        m_children = m_directory ? sortedChildren(*m_directory, mode) : std::vector<FileNode::Ptr>{};
        m_sorting = false;
        endResetModel();
        return;
    }
    // The children as they are now and their names go to the worker; the names stay alive with
    // the nodes, which the copy holds.
    auto children = std::make_shared<const std::vector<FileNode::Ptr>>(directory->children);
    if (directory != m_directory) {
        // Until the order comes, a folder newly shown lists its children as the tree holds them;
        // the one shown keeps its rows.
        beginResetModel();
        m_directory = std::move(directory);
        m_children = *children;
        endResetModel();
    }
    m_mode = mode;
    m_sorting = true;
    // The rows come in their order from the worker, and the rows they replace go to one: each of
    // 100,000 nodes held or let go of is a reach into memory of its own, tens of milliseconds in all.
    using Sorted = std::optional<std::vector<FileNode::Ptr>>;
    runForReceiver(
        this, [children] { return Sorted(inOrder(*children, nameOrder(*children))); },
        [](const std::exception*) { return Sorted(); },
        [sort](ChildrenModel& model, Sorted sorted) {
            if (model.m_sorts == sort) {
                // A sort that failed leaves the rows in the tree's order.
                model.beginResetModel();
                if (sorted) {
                    std::swap(model.m_children, *sorted);
                }
                model.m_sorting = false;
                model.endResetModel();
            }
            startOn(*QThreadPool::globalInstance(), [left = std::move(sorted)] {});
        });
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
