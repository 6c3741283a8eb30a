#pragma once

#include "model/DuplicateResults.h"

#include <QAbstractListModel>

namespace qnt {

// The rows of the duplicates page's group list: one per group of the page's results, in their
// order. The results stay the page's; the model only tells the list when they changed.
class DuplicateGroupsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The paths of a row's group that are ticked (a list of strings); a change of the ticks or of
    // the keep rule changes only this, never a card's height.
    enum Role { TickedRole = Qt::UserRole + 1 };

    explicit DuplicateGroupsModel(const DuplicateResults& results, QObject* parent = nullptr);

    // The groups were replaced or thinned: the list is laid out afresh.
    void reload();
    // Ticks or the keep rule changed: the rows are painted again (a path may stand in more than
    // one group), where they are.
    void ticksChanged();
    // The group of a row; null outside the rows.
    [[nodiscard]] const ListedDuplicateGroup* groupAt(int row) const;
    // The paths ticked for deletion, in any group.
    [[nodiscard]] const PathSet& tickedPaths() const;
    // The keep rule in force, which decides each group's figure to free.
    [[nodiscard]] KeepStrategy keepStrategy() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    const DuplicateResults& m_results;
};

} // namespace qnt
