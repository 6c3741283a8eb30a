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

private:
    void refresh();
    void rebuildCrumbs(const std::vector<FileNode::Ptr>& crumbs);
    AppState& m_state;
    IconButton* m_back = nullptr;
    QScrollArea* m_crumbArea = nullptr;
    QWidget* m_crumbRow = nullptr;
    std::vector<const FileNode*> m_shownCrumbs;
    QLabel* m_counts = nullptr;
};

} // namespace qnt
