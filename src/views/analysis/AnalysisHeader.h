#pragma once

#include "model/FileNode.h"

#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;

namespace qnt {

class AppState;
class IconButton;

// The toolbar of the analysis page: back, the breadcrumb of the current directory, its item
// count and size, and the choose-folder, rescan and reveal actions. Updated in place.
class AnalysisHeader : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisHeader(AppState& state, QWidget* parent = nullptr);

    // The breadcrumb text of a node: "个人文件夹" for the real home folder, "整块磁盘" for "/",
    // else its display name.
    [[nodiscard]] static QString label(const FileNode& node);

    // The widths of the crumbs, root first, from each one's whole and least width, separator
    // pixels apart, in room pixels. All whole when they fit. Otherwise the current folder (the
    // last) takes its whole width, or at least half the room; the parents nearest it show in what
    // is left, as many as fit at their least, the narrower ones whole and the wider ones cut to one
    // width; the rest stay at their least, to be scrolled out of sight.
    [[nodiscard]] static std::vector<int> crumbWidths(const std::vector<int>& whole, const std::vector<int>& least,
                                                      int separator, int room);

private:
    void refresh();
    void rebuildCrumbs(const std::vector<FileNode::Ptr>& crumbs);
    // Gives the crumbs the widths that fit them into the area, and shows the end of the path.
    void fitCrumbs();
    AppState& m_state;
    IconButton* m_back = nullptr;
    QScrollArea* m_crumbArea = nullptr;
    QWidget* m_crumbRow = nullptr;
    std::vector<const FileNode*> m_shownCrumbs;
    QLabel* m_counts = nullptr;
};

} // namespace qnt
