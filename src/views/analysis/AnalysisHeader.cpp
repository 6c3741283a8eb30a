#include "views/analysis/AnalysisHeader.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/IconButton.h"
#include "views/controls/Shrinking.h"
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

// The breadcrumb may be no wider than this.
constexpr int kCrumbAreaLimit = 460;
constexpr int kCrumbSpacing = 5;

// The breadcrumb's scroll area. It asks for its whole limit whatever its crumbs need, so that the
// header gives it the room there is and the crumbs are fitted to that room, never the room to
// them; it fits them again whenever its width changes.
class CrumbArea : public QScrollArea {
public:
    CrumbArea(std::function<void()> fit, QWidget* parent) : QScrollArea(parent), m_fit(std::move(fit)) {}
    [[nodiscard]] QSize sizeHint() const override { return {kCrumbAreaLimit, QScrollArea::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        m_fit();
    }

private:
    std::function<void()> m_fit;
};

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

    m_crumbArea = new CrumbArea([this] { fitCrumbs(); }, this);
    m_crumbArea->setObjectName(QStringLiteral("crumbArea"));
    m_crumbArea->setFrameShape(QFrame::NoFrame);
    m_crumbArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_crumbArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is sized by fitCrumbs(), which knows how wide the crumbs are made.
    m_crumbArea->setWidgetResizable(false);
    m_crumbArea->setMaximumWidth(kCrumbAreaLimit);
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

std::vector<int> AnalysisHeader::crumbWidths(const std::vector<int>& whole, const std::vector<int>& least,
                                             int separator, int room) {
    const std::size_t count = std::min(whole.size(), least.size());
    std::vector<int> widths(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(count));
    if (count == 0 || std::accumulate(widths.begin(), widths.end(), 0) + separator * int(count - 1) <= room) {
        return widths;
    }
    const std::size_t last = count - 1;
    // No crumb is made narrower than its least, unless it is narrower whole.
    std::vector<int> floor(count);
    for (std::size_t i = 0; i < count; ++i) {
        floor[i] = std::min(least[i], whole[i]);
    }
    const int othersWhole = std::accumulate(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(last), 0);
    widths[last] = std::min(whole[last], std::max({floor[last], room / 2, room - othersWhole - separator * int(last)}));

    // The parents nearest the current folder show first, as many as fit at their least; before
    // them a chevron says that there are more (they are scrolled out of sight, at their least).
    const int budget = room - widths[last];
    int used = 0;
    std::size_t first = last;
    while (first > 0) {
        const int more = first > 1 ? separator : 0;
        if (used + floor[first - 1] + separator + more > budget) {
            break;
        }
        used += floor[first - 1] + separator;
        --first;
    }
    std::copy(floor.begin(), floor.begin() + static_cast<std::ptrdiff_t>(first), widths.begin());
    // Those that show share what is left: the widest cap that their widths, each held between its
    // floor and its whole, leave within it.
    const int left = budget - separator * int(last - first) - (first > 0 ? separator : 0);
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
    return widths;
}

void AnalysisHeader::fitCrumbs() {
    if (m_crumbRow == nullptr) {
        return;
    }
    // The row holds crumb, chevron, crumb, …, kCrumbSpacing apart, and a stretch at the end.
    QLayout* layout = m_crumbRow->layout();
    std::vector<QWidget*> items;
    std::vector<QToolButton*> buttons;
    std::vector<int> whole;
    std::vector<int> least;
    int chevron = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (widget == nullptr) {
            continue;
        }
        items.push_back(widget);
        if (auto* button = qobject_cast<QToolButton*>(widget)) {
            buttons.push_back(button);
            whole.push_back(button->sizeHint().width());
            least.push_back(button->minimumSizeHint().width());
        } else {
            chevron = std::max(chevron, widget->sizeHint().width());
        }
    }
    const int room = m_crumbArea->viewport()->width();
    const std::vector<int> widths = crumbWidths(whole, least, chevron + 2 * kCrumbSpacing, room);
    // Where each crumb's part of the row starts once it is laid out: the crumb itself for the
    // first, the chevron before it for the others.
    std::vector<int> starts;
    int needed = 0;
    std::size_t crumb = 0;
    for (QWidget* item : items) {
        needed += item == items.front() ? 0 : kCrumbSpacing;
        if (crumb < buttons.size() && item == buttons[crumb]) {
            item->setFixedWidth(widths[crumb]);
            needed += widths[crumb++];
        } else {
            starts.push_back(needed);
            needed += item->sizeHint().width();
        }
    }
    starts.insert(starts.begin(), 0);
    // Crumbs that cannot all show: the path's end shows, from a chevron, so that no crumb is cut
    // by the area's edge (in an area narrower than the current folder's least, its start shows).
    int start = starts.back();
    for (const int x : starts) {
        if (needed - x <= room) {
            start = x;
            break;
        }
    }
    const int rowWidth = std::max(needed, start + room);
    m_crumbRow->resize(rowWidth, m_crumbRow->sizeHint().height());
    layout->activate();
    // The area sets the same range once the row has its size, which a row not yet shown gets
    // only later: set here, the position holds from the start.
    m_crumbArea->horizontalScrollBar()->setRange(0, rowWidth - room);
    m_crumbArea->horizontalScrollBar()->setValue(start);
}

void AnalysisHeader::rebuildCrumbs(const std::vector<FileNode::Ptr>& crumbs) {
    delete m_crumbRow;
    m_crumbRow = new QWidget();
    m_crumbRow->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(m_crumbRow);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(kCrumbSpacing);
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const FileNode::Ptr& crumb = crumbs[i];
        if (i > 0) {
            layout->addWidget(Widgets::symbol("chevron.right", 8, Theme::tertiary(), m_crumbRow));
        }
        const bool current = i + 1 == crumbs.size();
        // A crumb too long for its share ends in "…", the current folder keeps its start and end;
        // either shows whole on hover.
        QToolButton* button = Widgets::shrinkingTextButton(
            label(*crumb), AppFont::make(11.5, current ? AppFont::Weight::semibold : AppFont::Weight::regular),
            current ? Theme::label() : Theme::secondary(), m_crumbRow);
        if (current) {
            static_cast<ShrinkingToolButton*>(button)->setElideMode(Qt::ElideMiddle);
        }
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
    }
    layout->addStretch(1);
    m_crumbArea->setWidget(m_crumbRow);
    m_crumbArea->setFixedHeight(m_crumbRow->sizeHint().height());
    fitCrumbs();
}

} // namespace qnt
