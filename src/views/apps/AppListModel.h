#pragma once

#include "services/AppInventory.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace qnt {

// The rows of the applications list: one application each, in the order the page shows them.
class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AppListModel(QObject* parent = nullptr);

    void reset(std::vector<InstalledApp> apps);
    [[nodiscard]] const std::vector<InstalledApp>& apps() const { return m_apps; }
    // The application of a row; null outside the list.
    [[nodiscard]] const InstalledApp* appAt(int row) const;
    // The row of a bundle path, or -1.
    [[nodiscard]] int rowOf(const std::string& path) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<InstalledApp> m_apps;
};

} // namespace qnt
