#pragma once

#include "services/AppInventory.h"

#include <QAbstractListModel>

#include <vector>

namespace qnt {

// The rows of the applications list: one application each, in the order the page shows them.
class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AppListModel(QObject* parent = nullptr);

    void reset(std::vector<InstalledApp> apps);
    // The application of a row; null outside the list.
    [[nodiscard]] const InstalledApp* appAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<InstalledApp> m_apps;
};

} // namespace qnt
