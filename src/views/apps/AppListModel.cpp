/*
 * Holds the application list for the list view. reset replaces the whole vector inside a model
 * reset. rowCount and data read it, and appAt gives delegates the full record of a row, or null
 * outside the list.
 */
#include "views/apps/AppListModel.h"

#include "views/style/Text.h"

#include <utility>

namespace qnt {

AppListModel::AppListModel(QObject* parent) : QAbstractListModel(parent) {}

void AppListModel::reset(std::vector<InstalledApp> apps) {
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
}

const InstalledApp* AppListModel::appAt(int row) const {
    return row >= 0 && std::size_t(row) < m_apps.size() ? &m_apps[std::size_t(row)] : nullptr;
}

int AppListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const {
    const InstalledApp* app = index.isValid() ? appAt(index.row()) : nullptr;
    if (!app || role != Qt::DisplayRole) {
        return {};
    }
    return oneLine(app->name);
}

} // namespace qnt
