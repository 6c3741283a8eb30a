#include "views/analysis/AnalysisHeader.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/IconButton.h"
#include "views/controls/PathButton.h"
#include "views/controls/Shrinking.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

namespace {

constexpr int kCrumbSpacing = 5;
// More crumbs than this never show in an area narrower than 2,560 pixels: with its chevron each
// takes more than 20 pixels even at its least. The parents of a deeper folder beyond them get no
// button of their own, so that a chain of any depth costs the row, and each step along it, no more
// than this many.
constexpr std::size_t kBuiltCrumbs = 128;
// The least width of a crumb with its chevron, from which the crumbs a room can show are told.
constexpr int kLeastCrumbWidth = 20;
// The collapsed parents' menu offers the scan root and as many of the nearest of them as make
// this many items, so that it stays a menu at any depth.
constexpr std::size_t kMenuCrumbs = 40;
const QChar kEllipsis(0x2026);

// How many crumbs are built for a room that wide: as many as it could show, up to kBuiltCrumbs.
std::size_t crumbsFor(int room) {
    return std::min(kBuiltCrumbs, std::size_t(std::max(0, room) / kLeastCrumbWidth + 2));
}

// The breadcrumb's scroll area. It takes all the room the header has beside its other parts (the
// row gives it every spare pixel), and the crumbs are fitted to that room, never the room to them;
// it fits them again whenever its width changes. Its size hint is the crumbs' whole width.
class CrumbArea : public QScrollArea {
public:
    CrumbArea(std::function<void()> fit, QWidget* parent) : QScrollArea(parent), m_fit(std::move(fit)) {}
    [[nodiscard]] QSize sizeHint() const override { return {m_wholeWidth, QScrollArea::sizeHint().height()}; }
    void setWholeWidth(int width) {
        if (width != m_wholeWidth) {
            m_wholeWidth = width;
            updateGeometry();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        m_fit();
    }

private:
    std::function<void()> m_fit;
    int m_wholeWidth = 0;
};

// The folders that can have a crumb, nearest first, without holding them: enough to tell whether
// the crumbs changed, as the same folder has the same parents above it. Into ids, whose room is
// kept from one call to the next: the state changes often.
void crumbIdsOf(const FileNode::Ptr& node, std::vector<const FileNode*>& ids) {
    ids.clear();
    for (FileNode::Ptr n = node; n && ids.size() <= kBuiltCrumbs; n = n->parent.lock()) {
        ids.push_back(n.get());
    }
}

// The nearest count folders from node up, root first, and in farther the parent of the first of
// them (null when they reach the scan root): the walk stops where the crumbs do.
std::vector<FileNode::Ptr> crumbsOf(const FileNode::Ptr& node, std::size_t count, FileNode::Ptr& farther) {
    std::vector<FileNode::Ptr> crumbs;
    FileNode::Ptr n = node;
    for (; n && crumbs.size() < count; n = n->parent.lock()) {
        crumbs.push_back(n);
    }
    std::reverse(crumbs.begin(), crumbs.end());
    farther = std::move(n);
    return crumbs;
}

} // namespace

AnalysisHeader::AnalysisHeader(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    Widgets::fillBackground(this, Theme::background());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(7);

    m_back = new IconButton("chevron.left", "返回上级", Theme::secondary(), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setGraphicsEffect(new QGraphicsOpacityEffect(m_back));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        const FileNode::Ptr& current = m_state.currentNode();
        if (FileNode::Ptr parent = current ? current->parent.lock() : nullptr) {
            m_state.setCurrentNode(parent);
            m_state.setSelectedNode(parent);
        }
    });
    row->addWidget(m_back);

    m_crumbArea = new CrumbArea([this] { fitCrumbs(); }, this);
    m_crumbArea->setObjectName(QStringLiteral("crumbArea"));
    m_crumbArea->setFrameShape(QFrame::NoFrame);
    m_crumbArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is sized by fitCrumbs(), which knows how wide the crumbs are made.
    m_crumbArea->setWidgetResizable(false);
    m_crumbArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_crumbArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_crumbArea->viewport()->setAutoFillBackground(false);
    m_crumbArea->setStyleSheet("QScrollArea { background: transparent; }");
    row->addWidget(m_crumbArea, 1);
    row->addSpacing(8);
    row->addStretch(0);

    m_counts = Widgets::label(QString(), AppFont::make(10, AppFont::Weight::regular, AppFont::Design::rounded),
                              Theme::tertiary(), this);
    m_counts->setObjectName(QStringLiteral("countsLabel"));
    row->addWidget(m_counts);
    QFrame* divider = Widgets::divider(Qt::Vertical, this);
    divider->setFixedHeight(16);
    row->addWidget(divider);

    auto* choose = new IconButton("folder", "选择其它文件夹", Theme::secondary(), this);
    connect(choose, &QAbstractButton::clicked, this, [this] { m_state.chooseFolderAndScan(); });
    row->addWidget(choose);
    auto* rescan = new IconButton("arrow.clockwise", "重新扫描当前根目录", Theme::secondary(), this);
    connect(rescan, &QAbstractButton::clicked, this, [this] {
        // A copy: the scan sets the remembered folder again while it reads this one.
        if (const std::optional<std::string> url = m_state.scanRootURL()) {
            m_state.performScan(*url);
        } else {
            m_state.chooseFolderAndScan();
        }
    });
    row->addWidget(rescan);
    auto* reveal = new IconButton("macwindow.and.cursorarrow", "在 Finder 中显示当前目录", Theme::secondary(), this);
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (const FileNode::Ptr& current = m_state.currentNode()) {
            DesktopServices::revealInFileManager(current->path());
        }
    });
    row->addWidget(reveal);

    connect(&m_state, &AppState::changed, this, &AnalysisHeader::refresh);
    refresh();
}

namespace {

// Whether node's path is path, walking up only as far as path reaches: a folder 100,000 levels
// deep is told apart from the home folder without making its path.
bool pathIs(const FileNode& node, std::string_view path) {
    std::string_view rest = path;
    FileNode::Ptr above = node.parent.lock();
    const FileNode* at = &node;
    while (above) {
        // Each level adds "/" and its name (no second slash below the whole disk's "/").
        const std::string& name = at->name;
        if (rest.size() < name.size() + 1 || !rest.ends_with(name) || rest[rest.size() - name.size() - 1] != '/') {
            return false;
        }
        rest.remove_suffix(name.size());
        if (rest != "/" || above->name != "/") {
            rest.remove_suffix(1);
        }
        at = above.get();
        FileNode::Ptr next = above->parent.lock();
        above = std::move(next);
        if (!above) {
            return rest == at->name;
        }
    }
    return rest == node.name;
}

} // namespace

QString AnalysisHeader::label(const FileNode& node) {
    const std::string home = AppState::realHomeDirectory();
    if (pathIs(node, home)) {
        return label(node, home, home);
    }
    return label(node, pathIs(node, "/") ? std::string("/") : std::string(), home);
}

QString AnalysisHeader::label(const FileNode& node, const std::string& path, const std::string& home) {
    if (path == home) {
        return qs(L10n::t("个人文件夹"));
    }
    if (path == "/") {
        return qs(L10n::t("整块磁盘"));
    }
    return oneLine(node.displayName());
}

void AnalysisHeader::refresh() {
    const FileNode::Ptr& current = m_state.currentNode();
    const bool canGoBack = current && current->parent.lock();
    m_back->setEnabled(canGoBack);
    static_cast<QGraphicsOpacityEffect*>(m_back->graphicsEffect())->setOpacity(canGoBack ? 1.0 : 0.35);

    // The state changes often, the crumbs seldom: they are made only when other folders lead here.
    crumbIdsOf(current, m_crumbIds);
    if (m_crumbIds != m_shownCrumbs) {
        std::swap(m_crumbIds, m_shownCrumbs);
        rebuildCrumbs(current);
    }

    m_counts->setVisible(bool(current));
    if (current) {
        m_counts->setText(
            qs(L10n::format("%@ 项 · %@", {Count::plain(current->children.size()), current->sizeText()})));
    }
}

AnalysisHeader::CrumbFit AnalysisHeader::crumbFit(const std::vector<int>& whole, const std::vector<int>& least,
                                                  int separator, int collapse, int room, bool farther) {
    const std::size_t count = std::min(whole.size(), least.size());
    CrumbFit fit{0, std::vector<int>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(count))};
    std::vector<int>& widths = fit.widths;
    // The room the leading crumb and the separator after it take when it shows for sure.
    const int lead = farther ? collapse + separator : 0;
    if (count == 0 || std::accumulate(widths.begin(), widths.end(), 0) + separator * int(count - 1) + lead <= room) {
        return fit;
    }
    const std::size_t last = count - 1;
    // No crumb is made narrower than its least, unless it is narrower whole.
    std::vector<int> floor(count);
    for (std::size_t i = 0; i < count; ++i) {
        floor[i] = std::min(least[i], whole[i]);
    }
    const int othersWhole = std::accumulate(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(last), 0);
    widths[last] =
        std::min(whole[last], std::max({floor[last], room / 2, room - lead - othersWhole - separator * int(last)}));

    // The parents nearest the current folder show first, as many as fit at their least, keeping
    // room before them for the leading crumb while farther ones remain.
    const int budget = room - widths[last];
    int used = 0;
    std::size_t first = last;
    while (first > 0) {
        const int leading = first > 1 || farther ? collapse + separator : 0;
        if (used + floor[first - 1] + separator + leading > budget) {
            break;
        }
        used += floor[first - 1] + separator;
        --first;
    }
    fit.collapsed = first;
    std::fill(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(first), 0);
    if (first > 0 || farther) {
        // In a room barely wider than half the current folder, the leading crumb still has its
        // place, unless the current folder's least leaves none.
        widths[last] = std::min(widths[last], std::max(floor[last], room - collapse - separator));
    }
    // Those that show share what is left: the widest cap that their widths, each held between its
    // floor and its whole, leave within it.
    const int left =
        room - widths[last] - separator * int(last - first) - (first > 0 || farther ? collapse + separator : 0);
    const auto widthAt = [&](std::size_t i, int cap) { return std::min(whole[i], std::max(floor[i], cap)); };
    const auto totalAt = [&](int cap) {
        int total = 0;
        for (std::size_t i = first; i < last; ++i) {
            total += widthAt(i, cap);
        }
        return total;
    };
    int low = 0;
    int high = *std::max_element(whole.begin(), whole.end());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (totalAt(middle) <= left) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    for (std::size_t i = first; i < last; ++i) {
        widths[i] = widthAt(i, low);
    }
    return fit;
}

void AnalysisHeader::fitCrumbs() {
    if (m_crumbRow == nullptr || m_crumbButtons.empty()) {
        return;
    }
    // Grown past what the crumbs were built for, the area could show parents that have no button.
    if (m_hasFarther && crumbsFor(crumbRoom()) > m_crumbButtons.size()) {
        rebuildCrumbs(m_state.currentNode());
        return;
    }
    std::vector<int> whole;
    std::vector<int> least;
    for (QToolButton* button : m_crumbButtons) {
        whole.push_back(button->sizeHint().width());
        least.push_back(button->minimumSizeHint().width());
    }
    const int chevron = m_chevrons.size() > 1 ? m_chevrons[1]->sizeHint().width() : 0;
    const int separator = chevron + 2 * kCrumbSpacing;
    const int collapse = m_collapsedCrumb->sizeHint().width();
    const int room = m_crumbArea->viewport()->width();
    const bool farther = m_hasFarther;
    static_cast<CrumbArea*>(m_crumbArea)
        ->setWholeWidth(std::accumulate(whole.begin(), whole.end(), 0) + separator * int(whole.size() - 1) +
                        (farther ? collapse + separator : 0));
    const CrumbFit fit = crumbFit(whole, least, separator, collapse, room, farther);

    m_collapsed = fit.collapsed;
    const bool leading = m_collapsed > 0 || farther;
    m_collapsedCrumb->setVisible(leading);
    int needed = leading ? collapse : 0;
    for (std::size_t i = 0; i < m_crumbButtons.size(); ++i) {
        const bool shown = i >= m_collapsed;
        m_crumbButtons[i]->setVisible(shown);
        if (m_chevrons[i] != nullptr) {
            // The chevron before the first crumb that shows parts it from the leading crumb.
            m_chevrons[i]->setVisible(shown);
        }
        if (shown) {
            m_crumbButtons[i]->setFixedWidth(fit.widths[i]);
            needed += (needed > 0 ? separator : 0) + fit.widths[i];
        }
    }
    // The collapsed parents' whole path, where the path they lead to stands.
    // The hover text is set in lines only when it is asked for (eventFilter): a deep path takes a
    // while, and the area is fitted at every change of its width.
    m_lastCollapsed =
        !leading ? std::weak_ptr<FileNode>() : (m_collapsed > 0 ? m_crumbNodes[m_collapsed - 1] : m_nearestFarther);
    const FileNode::Ptr lastHidden = m_lastCollapsed.lock();
    if (lastHidden && lastHidden.get() != m_collapsedNamedFor) {
        m_collapsedNamedFor = lastHidden.get();
        m_collapsedCrumb->setAccessibleName(oneLine(lastHidden->path()));
    }
    // Only a current folder wider than the whole area at its least runs past its edge: its start
    // shows.
    const int rowWidth = std::max(needed, room);
    m_crumbRow->resize(rowWidth, m_crumbRow->sizeHint().height());
    m_crumbRow->layout()->activate();
    m_crumbArea->horizontalScrollBar()->setRange(0, rowWidth - room);
    m_crumbArea->horizontalScrollBar()->setValue(0);
}

bool AnalysisHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_collapsedCrumb && event->type() == QEvent::ToolTip) {
        if (const FileNode::Ptr last = m_lastCollapsed.lock()) {
            return Widgets::showWholeText(m_collapsedCrumb, event, PathButton::hoverPath(oneLine(last->path())));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnalysisHeader::openCollapsedMenu() {
    // The header's own: choosing a folder rebuilds the row, and the menu with it would go while
    // it still handles the choice.
    if (m_collapsedMenu == nullptr) {
        m_collapsedMenu = new QMenu(this);
        m_collapsedMenu->setObjectName(QStringLiteral("collapsedCrumbsMenu"));
        // The crumbs' own text, at the text size in force.
        m_collapsedMenu->setFont(AppFont::make(11.5));
    }
    m_collapsedMenu->clear();
    const QIcon folder = Symbols::icon("folder", 11.5, Theme::secondary());
    const auto offer = [&](const FileNode::Ptr& node) {
        // Shown as written: an "&" in a name is no keyboard mnemonic.
        QAction* action =
            m_collapsedMenu->addAction(folder, label(*node).replace(QLatin1Char('&'), QStringLiteral("&&")));
        std::weak_ptr<FileNode> weak = node;
        connect(action, &QAction::triggered, this, [this, weak] { openCrumb(weak); });
    };
    // The collapsed parents nearest first: those with a crumb of their own, then the farther ones,
    // walked up only as far as the menu needs them.
    std::vector<FileNode::Ptr> nearest;
    for (std::size_t i = std::min(m_collapsed, m_crumbNodes.size()); i > 0 && nearest.size() <= kMenuCrumbs; --i) {
        if (FileNode::Ptr node = m_crumbNodes[i - 1].lock()) {
            nearest.push_back(std::move(node));
        }
    }
    FileNode::Ptr above = m_nearestFarther.lock();
    for (; above && nearest.size() <= kMenuCrumbs; above = above->parent.lock()) {
        nearest.push_back(above);
    }
    if (nearest.size() > kMenuCrumbs) {
        // The scan root, then the parents nearest the crumbs that show.
        FileNode::Ptr root = nearest.back();
        for (; above; above = above->parent.lock()) {
            root = above;
        }
        offer(root);
        m_collapsedMenu->addAction(QString(kEllipsis))->setEnabled(false);
        nearest.resize(kMenuCrumbs - 2);
    }
    for (auto node = nearest.rbegin(); node != nearest.rend(); ++node) {
        offer(*node);
    }
    m_collapsedMenu->popup(m_collapsedCrumb->mapToGlobal(QPoint(0, m_collapsedCrumb->height())));
}

void AnalysisHeader::openCrumb(const std::weak_ptr<FileNode>& node) {
    const FileNode::Ptr n = node.lock();
    if (n && n->isDirectory) {
        m_state.setCurrentNode(n);
        m_state.setSelectedNode(n);
    }
}

int AnalysisHeader::crumbRoom() const {
    // Before the header shows, the area has no width of its own yet; the window's is as much as
    // it can get, so the crumbs are not built again as it is laid out.
    return m_crumbArea->isVisible() ? m_crumbArea->viewport()->width()
                                    : std::max(m_crumbArea->viewport()->width(), window()->width());
}

void AnalysisHeader::rebuildCrumbs(const FileNode::Ptr& shown) {
    delete m_crumbRow;
    m_crumbRow = new QWidget();
    m_crumbRow->setAutoFillBackground(false);
    m_crumbButtons.clear();
    m_chevrons.clear();
    m_crumbNodes.clear();
    m_collapsed = 0;
    m_collapsedNamedFor = nullptr;
    // Only the crumbs the room could show get a button: a step in a deep chain builds a handful
    // and walks no farther up than they reach.
    FileNode::Ptr farther;
    const std::vector<FileNode::Ptr> crumbs = crumbsOf(shown, crumbsFor(crumbRoom()), farther);
    m_hasFarther = bool(farther);
    m_nearestFarther = farther;
    auto* layout = new QHBoxLayout(m_crumbRow);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(kCrumbSpacing);
    const QFont parentFont = AppFont::make(11.5, AppFont::Weight::regular);
    // The parents that do not fit gather here; hovering it shows their path, pressing it offers them.
    m_collapsedCrumb = Widgets::textButton(QString(kEllipsis), parentFont, Theme::secondary(), m_crumbRow);
    m_collapsedCrumb->setObjectName(QStringLiteral("collapsedCrumbs"));
    m_collapsedCrumb->installEventFilter(this);
    m_collapsedCrumb->hide();
    connect(m_collapsedCrumb, &QAbstractButton::clicked, this, &AnalysisHeader::openCollapsedMenu);
    layout->addWidget(m_collapsedCrumb);
    // Each crumb is told apart from the home folder and the whole disk by walking up only as far
    // as their paths reach: a deep folder's own path is never made.
    const std::string home = AppState::realHomeDirectory();
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const FileNode::Ptr& crumb = crumbs[i];
        const bool isHome = pathIs(*crumb, home);
        const bool isDisk = !isHome && pathIs(*crumb, "/");
        const std::string path = isHome ? home : (isDisk ? std::string("/") : std::string());
        QWidget* chevron = nullptr;
        if (i > 0 || farther) {
            chevron = Widgets::symbol("chevron.right", 8, Theme::tertiary(), m_crumbRow);
            layout->addWidget(chevron);
        }
        m_chevrons.push_back(chevron);
        const bool current = i + 1 == crumbs.size();
        const QFont font = current ? AppFont::make(11.5, AppFont::Weight::semibold) : parentFont;
        const QColor color = current ? Theme::label() : Theme::secondary();
        const QString text = label(*crumb, path, home);
        QToolButton* button = nullptr;
        if (isHome || isDisk) {
            // The program's own words ("个人文件夹", "整块磁盘") are never cut: as the least it
            // may take is its whole width, the crumb shows whole or joins the collapsed ones.
            button = Widgets::textButton(text, font, color, m_crumbRow);
        } else {
            // A crumb too long for its share ends in "…", the current folder keeps its start and
            // end; either shows whole on hover.
            auto* shrinking =
                static_cast<ShrinkingToolButton*>(Widgets::shrinkingTextButton(text, font, color, m_crumbRow));
            if (current) {
                shrinking->setElideMode(Qt::ElideMiddle);
            }
            button = shrinking;
        }
        button->setObjectName(QStringLiteral("crumbButton"));
        std::weak_ptr<FileNode> weak = crumb;
        connect(button, &QAbstractButton::clicked, this, [this, weak] { openCrumb(weak); });
        layout->addWidget(button);
        m_crumbButtons.push_back(button);
        m_crumbNodes.push_back(weak);
    }
    layout->addStretch(1);
    m_crumbArea->setWidget(m_crumbRow);
    m_crumbArea->setFixedHeight(m_crumbRow->sizeHint().height());
    fitCrumbs();
}

} // namespace qnt
