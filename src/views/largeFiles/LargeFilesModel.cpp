/*
 * Adapts a LargeFilesListing to a Qt list model in which each row stands for one entry of the
 * listing's files(), already filtered by the search and ordered. data() reads the entry's name or
 * tick state from the listing. Changes of the collected files, the search or the order go through
 * resetWith, which wraps them in a full model reset. Tick changes go through toggle or retickWith,
 * which report dataChanged for TickedRole only. Every change ends with listingChanged so the page
 * can refresh its summary and selection bar.
 */
#include "views/largeFiles/LargeFilesModel.h"

#include "app/MainThreadHandover.h"
#include "views/style/Text.h"

#include <QThreadPool>

#include <cstdint>
#include <utility>

namespace qnt {

LargeFilesModel::LargeFilesModel(QObject* parent) : QAbstractListModel(parent) {}

const LargeFileList::Entry& LargeFilesModel::entryAt(int row) const {
    // No range check here: the caller must pass a row below rowCount(), since the row indexes
    // files() directly.
    return m_listing.entry(m_listing.files()[static_cast<std::size_t>(row)]);
}

const LargeFileList::Entry* LargeFilesModel::entryOf(const FileNode::Ptr& node) const {
    // Linear scan over the listed rows comparing node pointers; the first matching entry wins, and
    // a node filtered out by the search yields null.
    for (std::uint32_t index : m_listing.files()) {
        if (m_listing.entry(index).node == node) {
            return &m_listing.entry(index);
        }
    }
    return nullptr;
}

template <class Change> void LargeFilesModel::resetWith(Change change) {
    beginResetModel();
    change();
    endResetModel();
    emit listingChanged();
}

template <class Change> void LargeFilesModel::retickWith(Change change) {
    // The rows stay the same, so no reset is needed. Select-all, clear, untick and the tree
    // recheck can change ticks anywhere, so every row is reported, and the guard avoids index(-1)
    // when the list is empty.
    change();
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {TickedRole});
    }
    emit listingChanged();
}

void LargeFilesModel::setFiles(std::shared_ptr<const LargeFileList> files) {
    std::shared_ptr<const LargeFileList> replaced;
    // The lambda takes the previous collection out of the listing, so it is still held here after
    // the reset instead of being freed inside setFiles.
    resetWith([&] { replaced = m_listing.setFiles(std::move(files)); });
    // Its entries, each a path and a node held, go on a pool thread: on this one they would hold
    // the window as long as the deletion's end that brought the new collection.
    startOn(*QThreadPool::globalInstance(), [replaced = std::move(replaced)] {});
}

void LargeFilesModel::setSearch(std::string text) {
    resetWith([&] { m_listing.setSearch(std::move(text)); });
}

void LargeFilesModel::setSortMode(LargeFileList::SortMode mode) {
    resetWith([&] { m_listing.setSortMode(mode); });
}

void LargeFilesModel::toggle(int row) {
    // Rows from a stale index, or -1, are ignored instead of indexing past files().
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_listing.toggle(m_listing.files()[static_cast<std::size_t>(row)]);
    emit dataChanged(index(row), index(row), {TickedRole});
    emit listingChanged();
}

void LargeFilesModel::pressSelectAll() {
    retickWith([this] { m_listing.pressSelectAll(); });
}

void LargeFilesModel::clearTicks() {
    retickWith([this] { m_listing.clearTicks(); });
}

void LargeFilesModel::untick(const std::set<std::string>& paths) {
    retickWith([&] { m_listing.untick(paths); });
}

void LargeFilesModel::treeChanged() {
    retickWith([this] { m_listing.treeChanged(); });
}

int LargeFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_listing.files().size());
}

QVariant LargeFilesModel::data(const QModelIndex& index, int role) const {
    // Guards against indexes kept from before a reset that shrank the list.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const std::uint32_t file = m_listing.files()[static_cast<std::size_t>(index.row())];
    const LargeFileList::Entry& entry = m_listing.entry(file);
    switch (role) {
    case Qt::DisplayRole:
        return oneLine(entry.node->name);
    case TickedRole:
        return m_listing.isTicked(file);
    default:
        return {};
    }
}

} // namespace qnt
