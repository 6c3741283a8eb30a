#pragma once

#include "model/LargeFilesListing.h"

#include <QAbstractListModel>

#include <memory>
#include <set>
#include <string>

namespace qnt {

// The rows of the large-files list: one per listed file (search and order applied), each knowing
// whether it is ticked. Every change of the inputs is announced as a reset, a change of ticks as
// changed rows, and both through listingChanged() for the summary and the selection bar.
class LargeFilesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TickedRole = Qt::UserRole + 1 };

    explicit LargeFilesModel(QObject* parent = nullptr);

    [[nodiscard]] const LargeFilesListing& listing() const { return m_listing; }
    // The file of a row (its node and the path it was collected with).
    [[nodiscard]] const LargeFileList::Entry& entryAt(int row) const;
    // The listed entry of a node; null when no row shows it.
    [[nodiscard]] const LargeFileList::Entry* entryOf(const FileNode::Ptr& node) const;

    void setFiles(std::shared_ptr<const LargeFileList> files);
    void setSearch(std::string text);
    void setSortMode(LargeFileList::SortMode mode);
    void toggle(int row);
    void pressSelectAll();
    void clearTicks();
    void untick(const std::set<std::string>& paths);
    // After a deletion detached files: the ticked files are worked out again.
    void treeChanged();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

signals:
    void listingChanged();

private:
    template <class Change> void resetWith(Change change);
    template <class Change> void retickWith(Change change);
    LargeFilesListing m_listing;
};

} // namespace qnt
