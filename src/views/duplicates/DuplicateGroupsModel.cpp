#include "views/duplicates/DuplicateGroupsModel.h"

#include "l10n/L10n.h"
#include "views/style/Text.h"

#include <string>

namespace qnt {

DuplicateGroupsModel::DuplicateGroupsModel(const DuplicateResults& results, QObject* parent)
    : QAbstractListModel(parent), m_results(results) {}

void DuplicateGroupsModel::reload() {
    beginResetModel();
    endResetModel();
}

void DuplicateGroupsModel::ticksChanged() {
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
}

const ListedDuplicateGroup* DuplicateGroupsModel::groupAt(int row) const {
    const auto& groups = m_results.groups();
    return row >= 0 && static_cast<std::size_t>(row) < groups.size() ? &groups[static_cast<std::size_t>(row)] : nullptr;
}

const PathSet& DuplicateGroupsModel::tickedPaths() const {
    return m_results.selectedPaths();
}

int DuplicateGroupsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_results.groups().size());
}

QVariant DuplicateGroupsModel::data(const QModelIndex& index, int role) const {
    const ListedDuplicateGroup* group = index.isValid() ? groupAt(index.row()) : nullptr;
    if (!group || role != Qt::DisplayRole) {
        return {};
    }
    return qs(L10n::format("%@ 个相同文件", {Count::plain(group->group.files.size())}));
}

} // namespace qnt
