#pragma once

#include "views/analysis/ChildrenModel.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QListView;
class QToolButton;

namespace qnt {

class AppState;
class ChildRowDelegate;

// The upper half of the analysis side panel: "当前目录" with the child count, the sort menu, and
// the list of the current directory's children (built lazily: folders can hold tens of
// thousands). A click selects, a double click enters, the context menu reveals or copies.
class ChildrenList : public QWidget {
    Q_OBJECT
public:
    explicit ChildrenList(AppState& state, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setSortMode(ChildrenModel::SortMode mode);
    void refresh();
    void showContextMenu(const QPoint& pos);
    // Lets the list take its rows as of one height, or each of its own where one takes more lines.
    void fitRows();
    AppState& m_state;
    ChildrenModel* m_model = nullptr;
    QListView* m_list = nullptr;
    ChildRowDelegate* m_rows = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_sortButton = nullptr;
    QWidget* m_fade = nullptr;
    // What the model was filled from: a deletion changes the count or the size.
    const FileNode* m_shownDirectory = nullptr;
    std::size_t m_shownCount = 0;
    std::int64_t m_shownSize = -1;
    const FileNode* m_shownSelection = nullptr;
};

} // namespace qnt
