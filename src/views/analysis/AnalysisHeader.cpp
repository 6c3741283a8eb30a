#include "views/analysis/AnalysisHeader.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/IconButton.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace qnt {

namespace {

// The directories from the scan root down to node, following the parent links.
std::vector<FileNode::Ptr> crumbsOf(const FileNode::Ptr& node) {
    std::vector<FileNode::Ptr> crumbs;
    for (FileNode::Ptr n = node; n; n = n->parent.lock()) {
        crumbs.push_back(n);
    }
    std::reverse(crumbs.begin(), crumbs.end());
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

QString AnalysisHeader::label(const FileNode& node) {
    const std::string path = node.path();
    if (path == AppState::realHomeDirectory()) {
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

    const std::vector<FileNode::Ptr> crumbs = crumbsOf(current);
    std::vector<const FileNode*> ids;
    for (const auto& c : crumbs) {
        ids.push_back(c.get());
    }
    if (ids != m_shownCrumbs) {
        m_shownCrumbs = ids;
        rebuildCrumbs(crumbs);
    }

    m_counts->setVisible(bool(current));
    if (current) {
        m_counts->setText(qs(
            L10n::format("%@ 项 · %@", {Count::plain(current->children.size()), formattedBytesShort(current->size)})));
    }
}

void AnalysisHeader::rebuildCrumbs(const std::vector<FileNode::Ptr>& crumbs) {
    delete m_crumbRow;
    m_crumbRow = new QWidget();
    m_crumbRow->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(m_crumbRow);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(5);
    QWidget* last = m_crumbRow;
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const FileNode::Ptr& crumb = crumbs[i];
        if (i > 0) {
            layout->addWidget(Widgets::symbol("chevron.right", 8, Theme::tertiary(), m_crumbRow));
        }
        const bool current = i + 1 == crumbs.size();
        QToolButton* button = Widgets::textButton(
            label(*crumb), AppFont::make(11.5, current ? AppFont::Weight::semibold : AppFont::Weight::regular),
            current ? Theme::label() : Theme::secondary(), m_crumbRow);
        button->setObjectName(QStringLiteral("crumbButton"));
        // A weak reference: the crumb must not keep a deleted directory alive.
        std::weak_ptr<FileNode> weak = crumb;
        connect(button, &QAbstractButton::clicked, this, [this, weak] {
            const FileNode::Ptr n = weak.lock();
            if (n && n->isDirectory) {
                m_state.setCurrentNode(n);
                m_state.setSelectedNode(n);
            }
        });
        layout->addWidget(button);
        last = button;
    }
    layout->addStretch(1);
    m_crumbArea->setWidget(m_crumbRow);
    m_crumbArea->setFixedHeight(m_crumbRow->sizeHint().height());
    // The current directory is at the end: keep it in view when the path is long.
    m_crumbArea->ensureWidgetVisible(last, 0, 0);
}

} // namespace qnt
