#pragma once

#include "model/FileNode.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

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
    // The same, for a node whose full path is known, the real home folder being home.
    [[nodiscard]] static QString label(const FileNode& node, const std::string& path, const std::string& home);

    // How the crumbs share the area: the first `collapsed` of them (the farthest parents) are gathered
    // into one leading crumb, and widths holds each crumb's width, root first, 0 for a collapsed one.
    struct CrumbFit {
        std::size_t collapsed = 0;
        std::vector<int> widths;
        bool operator==(const CrumbFit&) const = default;
    };
    // The fit of crumbs of these whole and least widths, separator pixels apart, into room pixels,
    // collapse being the width of the leading crumb that stands for collapsed ones. All whole when
    // they fit. Otherwise the current folder (the last) takes its whole width, or at least half the
    // room; the parents nearest it show in what is left, as many as fit at their least with the
    // leading crumb before them while any remain, the narrower ones whole and the wider ones cut to
    // one width; the rest collapse. Nothing lies beyond the room unless the current folder's least
    // and the leading crumb together are wider.
    // farther: parents beyond these crumbs stand collapsed whatever the room, so the leading crumb
    // always takes its place.
    [[nodiscard]] static CrumbFit crumbFit(const std::vector<int>& whole, const std::vector<int>& least, int separator,
                                           int collapse, int room, bool farther = false);

protected:
    // Shows the leading crumb's hover text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Builds the crumbs of the current folder and of as many of its parents as the room could show.
    void rebuildCrumbs(const FileNode::Ptr& shown);
    // The widest the crumb area is or can be now.
    [[nodiscard]] int crumbRoom() const;
    // Gives the crumbs the widths that fit them into the area, collapsing the farthest parents.
    void fitCrumbs();
    // Offers the collapsed parents in a menu under their leading crumb.
    void openCollapsedMenu();
    // What pressing the crumb of node does: opens it when it is a directory still there.
    void openCrumb(const std::weak_ptr<FileNode>& node);
    AppState& m_state;
    IconButton* m_back = nullptr;
    QScrollArea* m_crumbArea = nullptr;
    QWidget* m_crumbRow = nullptr;
    std::vector<const FileNode*> m_shownCrumbs;
    // Where the crumbs are listed afresh to be compared with the ones shown.
    std::vector<const FileNode*> m_crumbIds;
    // The row's parts: the leading crumb of the collapsed parents, then each crumb with the chevron
    // before it (none before the first); weak, as the crumbs must not keep a deleted folder alive.
    // Past a depth no area can show, the farthest parents get no crumb of their own: they stand
    // collapsed above m_nearestFarther, the parent of the first crumb.
    QToolButton* m_collapsedCrumb = nullptr;
    std::vector<QToolButton*> m_crumbButtons;
    std::vector<QWidget*> m_chevrons;
    std::vector<std::weak_ptr<FileNode>> m_crumbNodes;
    std::weak_ptr<FileNode> m_nearestFarther;
    bool m_hasFarther = false;
    std::size_t m_collapsed = 0;
    // The last of the collapsed parents, whose path the leading crumb's hover text shows, and the
    // one its accessible name was last set to (only compared, never read).
    std::weak_ptr<FileNode> m_lastCollapsed;
    const FileNode* m_collapsedNamedFor = nullptr;
    QMenu* m_collapsedMenu = nullptr;
    QLabel* m_counts = nullptr;
};

} // namespace qnt
