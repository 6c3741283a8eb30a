/*
 * Builds the analysis page. AnalysisView shows a WelcomeView until the state has both a root and a
 * current node, and from then on an explorer made by buildExplorer. It lays a ScanOverlayView over
 * whichever one is showing while a scan runs. The header, banner, treemap, children list and
 * inspector all share the one AppState. The view and its header re-read that state on every
 * changed signal, and the treemap's callbacks write selection and entry back into it. The header
 * remembers the node pointers of its breadcrumb, so its buttons are rebuilt only when the path
 * itself changes.
 */
#include "views/AnalysisView.h"

#include "l10n/Formatters.h"
#include "services/BookmarkStore.h"
#include "views/ChildrenList.h"
#include "views/IconButton.h"
#include "views/InspectorView.h"
#include "views/Platform.h"
#include "views/ScanOverlayView.h"
#include "views/Symbols.h"
#include "views/Text.h"
#include "views/Theme.h"
#include "views/TreemapView.h"
#include "views/Typography.h"
#include "views/WelcomeView.h"
#include "views/Widgets.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace qnt {

namespace {

// Autofill must be on for the Window colour of the palette to be painted behind the widget's
// children.
void fillBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

// The directories from the scan root down to node, following the parent links.
std::vector<FileNode::Ptr> crumbsOf(const FileNode::Ptr& node) {
    // Climbs the weak parent links until a lock yields null, meaning the root or a parent that no
    // longer exists, then reverses the list so the root comes first. For /a/b the result is [/, a,
    // b]. A null node gives an empty list.
    std::vector<FileNode::Ptr> crumbs;
    for (FileNode::Ptr n = node; n; n = n->parent.lock()) {
        crumbs.push_back(n);
    }
    std::reverse(crumbs.begin(), crumbs.end());
    return crumbs;
}

// A flat text button of the breadcrumb.
class CrumbButton : public QToolButton {
public:
    // The current crumb is semibold in the label colour. Every other crumb is regular weight in
    // the secondary colour.
    CrumbButton(const QString& text, bool current, QWidget* parent) : QToolButton(parent) {
        setText(text);
        setFont(AppFont::make(11.5, current ? AppFont::Weight::semibold : AppFont::Weight::regular));
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QString("QToolButton { border: none; padding: 0; color: %1; }")
                          .arg((current ? Theme::label() : Theme::secondary()).name(QColor::HexArgb)));
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Header

AnalysisHeader::AnalysisHeader(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    fillBackground(this, Theme::background());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(7);

    m_back = new IconButton("chevron.left", "返回上级", Theme::secondary(), this);
    // The opacity effect is installed once here. refresh casts graphicsEffect() back to
    // QGraphicsOpacityEffect, so no other effect may replace it.
    m_back->setGraphicsEffect(new QGraphicsOpacityEffect(m_back));
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        const FileNode::Ptr& current = m_state.currentNode();
        // Moves both the current node and the selection to the parent. When there is no current
        // node, or it is the root, the click does nothing.
        if (FileNode::Ptr parent = current ? current->parent.lock() : nullptr) {
            m_state.setCurrentNode(parent);
            m_state.setSelectedNode(parent);
        }
    });
    row->addWidget(m_back);

    // Scroll bars are off and the width is capped at 460. A long path is kept in view only by the
    // ensureWidgetVisible call in rebuildCrumbs.
    m_crumbArea = new QScrollArea(this);
    m_crumbArea->setFrameShape(QFrame::NoFrame);
    m_crumbArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbArea->setWidgetResizable(true);
    m_crumbArea->setMaximumWidth(460);
    m_crumbArea->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_crumbArea->viewport()->setAutoFillBackground(false);
    m_crumbArea->setStyleSheet("QScrollArea { background: transparent; }");
    row->addWidget(m_crumbArea, 1);
    row->addSpacing(8);
    row->addStretch(0);

    m_counts = Widgets::label(QString(), AppFont::make(10, AppFont::Weight::regular, AppFont::Design::rounded),
                              Theme::tertiary(), this);
    row->addWidget(m_counts);
    QFrame* divider = Widgets::divider(Qt::Vertical, this);
    divider->setFixedHeight(16);
    row->addWidget(divider);

    auto* choose = new IconButton("folder", "选择其它文件夹", Theme::secondary(), this);
    connect(choose, &QAbstractButton::clicked, this, [this] { m_state.chooseFolderAndScan(); });
    row->addWidget(choose);
    m_rescan = new IconButton("arrow.clockwise", "重新扫描当前根目录", Theme::secondary(), this);
    connect(m_rescan, &QAbstractButton::clicked, this, [this] {
        // A copy: the scan sets the remembered folder again while it reads this one.
        if (const std::optional<std::string> url = m_state.scanRootURL()) {
            m_state.performScan(*url);
        } else {
            m_state.chooseFolderAndScan();
        }
    });
    row->addWidget(m_rescan);
    auto* reveal = new IconButton("macwindow.and.cursorarrow", "在 Finder 中显示当前目录", Theme::secondary(), this);
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        // Uses the current directory, not the selection. Nothing happens when there is no current
        // node.
        if (const FileNode::Ptr& current = m_state.currentNode()) {
            Platform::revealInFileManager(current->path());
        }
    });
    row->addWidget(reveal);

    connect(&m_state, &AppState::changed, this, &AnalysisHeader::refresh);
    refresh();
}

QString AnalysisHeader::label(const FileNode& node) {
    // The home folder check comes before the "/" check. Both compare the full path string exactly.
    const std::string path = node.path();
    if (path == BookmarkStore::realHomeDirectory()) {
        return qs(L10n::t("个人文件夹"));
    }
    if (path == "/") {
        return qs(L10n::t("整块磁盘"));
    }
    return qs(node.displayName());
}

void AnalysisHeader::refresh() {
    const FileNode::Ptr& current = m_state.currentNode();
    // Back is possible only while the current node's parent still locks. The disabled state is
    // also shown by dimming the button to 35% opacity.
    const bool canGoBack = current && current->parent.lock();
    m_back->setEnabled(canGoBack);
    static_cast<QGraphicsOpacityEffect*>(m_back->graphicsEffect())->setOpacity(canGoBack ? 1.0 : 0.35);

    const std::vector<FileNode::Ptr> crumbs = crumbsOf(current);
    std::vector<const FileNode*> ids;
    for (const auto& c : crumbs) {
        ids.push_back(c.get());
    }
    // Compares node identities, not names. A new tree from a rescan rebuilds the buttons even for
    // the same path, while other state changes leave them alone.
    if (ids != m_shownCrumbs) {
        m_shownCrumbs = ids;
        rebuildCrumbs(crumbs);
    }

    // The counts are hidden when there is no current node. Otherwise they show the number of
    // direct children and the size in short form.
    m_counts->setVisible(bool(current));
    if (current) {
        m_counts->setText(qs(L10n::format(
            "%@ 项 · %@", {std::to_string(current->children.size()), formattedBytesShort(current->size)})));
    }
}

void AnalysisHeader::rebuildCrumbs(const std::vector<FileNode::Ptr>& crumbs) {
    // The old row is deleted before the new one is installed. m_crumbButtons is cleared so that
    // crumbButtons() never hands out deleted buttons.
    delete m_crumbRow;
    m_crumbButtons.clear();
    m_crumbRow = new QWidget();
    m_crumbRow->setAutoFillBackground(false);
    m_crumbLayout = new QHBoxLayout(m_crumbRow);
    m_crumbLayout->setContentsMargins(0, 4, 0, 4);
    m_crumbLayout->setSpacing(5);
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const FileNode::Ptr& crumb = crumbs[i];
        if (i > 0) {
            m_crumbLayout->addWidget(Widgets::symbol("chevron.right", 8, Theme::tertiary(), m_crumbRow));
        }
        // The last crumb, i + 1 == size, is the current directory and is drawn as current.
        auto* button = new CrumbButton(label(*crumb), i + 1 == crumbs.size(), m_crumbRow);
        // A weak reference: the crumb must not keep a deleted directory alive.
        std::weak_ptr<FileNode> weak = crumb;
        connect(button, &QAbstractButton::clicked, this, [this, weak] {
            const FileNode::Ptr n = weak.lock();
            // The crumb is ignored if its node is gone or is not a directory.
            if (n && n->isDirectory) {
                m_state.setCurrentNode(n);
                m_state.setSelectedNode(n);
            }
        });
        m_crumbLayout->addWidget(button);
        m_crumbButtons.push_back(button);
    }
    m_crumbLayout->addStretch(1);
    m_crumbArea->setWidget(m_crumbRow);
    // Fixing the area's height to the row's hint keeps the hidden vertical scroll bar from cutting
    // the buttons off.
    m_crumbArea->setFixedHeight(m_crumbRow->sizeHint().height());
    // The current directory is at the end: keep it in view when the path is long.
    m_crumbArea->ensureWidgetVisible(m_crumbButtons.empty() ? m_crumbRow : m_crumbButtons.back(), 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Banner

PermissionWarningBanner::PermissionWarningBanner(AppState& state, QWidget* parent) : QWidget(parent) {
    // The message label starts empty. AnalysisView fills it through setCount.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8);
    row->addWidget(Widgets::symbol("lock.shield.fill", 10, Theme::warning(), this));
    m_message = Widgets::label(QString(), AppFont::make(10.5, AppFont::Weight::medium), Theme::secondary(), this);
    row->addWidget(m_message);
    row->addWidget(Widgets::label(qs(L10n::t("在设置中添加授权目录后可获得更完整的结果")), AppFont::make(10),
                                  Theme::tertiary(), this));
    row->addStretch(1);
    auto* add = new QToolButton(this);
    add->setText(qs(L10n::t("添加授权目录")));
    add->setFont(AppFont::make(10));
    add->setAutoRaise(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QString("QToolButton { border: none; color: %1; }").arg(Theme::accent().name()));
    AppState* s = &state;
    // The click asks the state to add an authorised directory. The banner keeps no other reference
    // to the state.
    connect(add, &QToolButton::clicked, this, [s] { s->addAuthorizedDirectory(); });
    row->addWidget(add);
}

void PermissionWarningBanner::setCount(std::int64_t count) {
    // Changes only the text. Whether the banner shows is decided by AnalysisView::refresh.
    m_message->setText(qs(L10n::format("有 %@ 个目录因权限不足被跳过", {formattedCount(count)})));
}

void PermissionWarningBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A 7% tint of the warning colour over the whole banner, plus a 0.6-pixel line at 15% along
    // its bottom edge.
    painter.fillRect(rect(), Theme::withOpacity(Theme::warning(), 0.07));
    painter.fillRect(QRectF(0, height() - 0.6, width(), 0.6), Theme::withOpacity(Theme::warning(), 0.15));
}

// ---------------------------------------------------------------------------------------------
// Page

AnalysisView::AnalysisView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The overlay is a child but is not in the layout, so its geometry is set by hand in refresh
    // and resizeEvent.
    m_overlay = new ScanOverlayView(m_state, this);
    m_overlay->hide();
    connect(&m_state, &AppState::changed, this, &AnalysisView::refresh);
    // The first refresh chooses between the welcome page and the explorer.
    refresh();
}

// Top to bottom: header, banner, then the splitter. The splitter's children cannot collapse. The
// treemap side is at least 460 wide, and the side panel is between 340 and 470.
QWidget* AnalysisView::buildExplorer() {
    auto* explorer = new QWidget(this);
    auto* column = new QVBoxLayout(explorer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new AnalysisHeader(m_state, explorer);
    column->addWidget(m_header);
    m_banner = new PermissionWarningBanner(m_state, explorer);
    column->addWidget(m_banner);

    m_splitter = new QSplitter(Qt::Horizontal, explorer);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);

    auto* left = new QWidget(m_splitter);
    fillBackground(left, Theme::background());
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(14, 0, 14, 14);
    m_treemap = new TreemapView(left);
    leftLayout->addWidget(m_treemap);
    left->setMinimumWidth(460);
    // The treemap reports picks rather than changing anything itself: a selection sets the state's
    // selected node, and entering calls the state's enter.
    m_treemap->onSelect = [this](const FileNode::Ptr& node) { m_state.setSelectedNode(node); };
    m_treemap->onEnter = [this](const FileNode::Ptr& node) { m_state.enter(node); };

    auto* side = new QWidget(m_splitter);
    fillBackground(side, Theme::panel());
    side->setMinimumWidth(340);
    side->setMaximumWidth(470);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    m_children = new ChildrenList(m_state, side);
    sideLayout->addWidget(m_children, 1);
    sideLayout->addWidget(Widgets::divider(Qt::Horizontal, side));
    m_inspector = new InspectorView(m_state, side);
    // The inspector has a fixed height of 342, and the children list takes the rest of the side
    // panel through its stretch of 1.
    m_inspector->setFixedHeight(342);
    sideLayout->addWidget(m_inspector);

    m_splitter->addWidget(left);
    m_splitter->addWidget(side);
    // Stretch 1 against 0 gives any extra width to the treemap. The 720/380 sizes are only the
    // starting split.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({720, 380});
    column->addWidget(m_splitter, 1);
    return explorer;
}

void AnalysisView::refresh() {
    const bool hasTree = m_state.rootNode() && m_state.currentNode();
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The page switches only at a transition. With no tree and no welcome page, the explorer is
    // dropped and every pointer into it is cleared, so no accessor returns one of its widgets.
    // With a tree and no explorer, the welcome page is dropped and the explorer is built.
    // Otherwise the current content stays.
    if (!hasTree && !m_welcome) {
        if (m_tree) {
            Widgets::discard(layout, m_tree);
            m_tree = nullptr;
            m_header = nullptr;
            m_banner = nullptr;
            m_treemap = nullptr;
            m_children = nullptr;
            m_inspector = nullptr;
            m_splitter = nullptr;
        }
        m_welcome = new WelcomeView(m_state, this);
        Widgets::place(layout, m_welcome);
    } else if (hasTree && !m_tree) {
        if (m_welcome) {
            Widgets::discard(layout, m_welcome);
            m_welcome = nullptr;
        }
        m_tree = buildExplorer();
        Widgets::place(layout, m_tree);
    }
    if (m_tree) {
        // For example, 3 errors shows the banner with 3. With 0 errors it is hidden, though its
        // text still gets the count.
        m_banner->setVisible(m_state.lastScanErrors() >= 1);
        m_banner->setCount(m_state.lastScanErrors());
        m_treemap->setInputs(m_state.currentNode(), m_state.selectedNode());
    }
    m_overlay->setVisible(m_state.isScanning());
    // The overlay is placed over the full page and raised each time it shows, so it covers
    // whichever content was placed last.
    if (m_overlay->isVisible()) {
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }
}

void AnalysisView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay is kept matching the page's rectangle even while hidden, so it is already in
    // place when it shows.
    m_overlay->setGeometry(rect());
}

} // namespace qnt
