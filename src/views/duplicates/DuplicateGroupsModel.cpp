/*
 * Serves the duplicates page's results as a list of rows, one per group, reading the results by
 * reference without holding rows of its own. reload resets the whole list; ticksChanged only
 * signals the ticked role on every row, so cards repaint without being laid out again.
 */
#include "views/duplicates/DuplicateGroupsModel.h"

#include "l10n/L10n.h"
#include "views/style/Text.h"

#include <QStringList>

#include <string>

namespace qnt {

DuplicateGroupsModel::DuplicateGroupsModel(const DuplicateResults& results, QObject* parent)
    : QAbstractListModel(parent), m_results(results) {}

void DuplicateGroupsModel::reload() {
    // The model keeps no rows, so an empty reset is enough to make the list read every row and
    // height again.
    beginResetModel();
    endResetModel();
}

void DuplicateGroupsModel::ticksChanged() {
    // Named, so that the list repaints and keeps its layout: a change without roles may change
    // every size, and the list lays out all its rows again from the first batch.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {TickedRole});
    }
}

const ListedDuplicateGroup* DuplicateGroupsModel::groupAt(int row) const {
    const auto& groups = m_results.groups();
    // A row outside the groups gives null, e.g. row 3 when there are 3 groups.
    return row >= 0 && static_cast<std::size_t>(row) < groups.size() ? &groups[static_cast<std::size_t>(row)] : nullptr;
}

const PathSet& DuplicateGroupsModel::tickedPaths() const {
    return m_results.selectedPaths();
}

KeepStrategy DuplicateGroupsModel::keepStrategy() const {
    return m_results.keepStrategy();
}

int DuplicateGroupsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_results.groups().size());
}

QVariant DuplicateGroupsModel::data(const QModelIndex& index, int role) const {
    const ListedDuplicateGroup* group = index.isValid() ? groupAt(index.row()) : nullptr;
    if (!group) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return qs(L10n::format("%@ 个相同文件", {Count::plain(group->group.files.size())}));
    }
    if (role == TickedRole) {
        QStringList ticked;
        // The tick is looked up per path, in the group's own order.
        for (const auto& path : group->paths) {
            if (m_results.isTicked(path)) {
                ticked << qs(path);
            }
        }
        return ticked;
    }
    return {};
}

} // namespace qnt
