/*
 * Builds the panel for the current directory's children: a title row with a count badge and a sort
 * menu, a list view filled by ChildrenModel and painted by ChildRowDelegate, and a fade band over
 * the list's bottom edge. AppState::changed drives refresh, which refills the model only when the
 * directory, its child count or its size differ from what was last shown, and only repaints when
 * the selection moves. Every model reset and every viewport resize calls fitRows, which asks the
 * delegate whether all rows fit one line and switches the list between uniform and per-row
 * heights.
 */
#include "views/analysis/ChildrenList.h"

#include "app/AppState.h"
#include "views/analysis/ChildRowDelegate.h"
#include "views/controls/CheckMarkMenu.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/PathActions.h"
#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace qnt {

namespace {

// The band at the bottom of the list under which the rows fade out.
class FadeBand : public QWidget {
public:
    // Mouse events pass through the band to the rows beneath it, so the faded rows can still be
    // clicked.
    explicit FadeBand(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The gradient runs down the band's height, from fully transparent panel colour at the top
        // to opaque panel colour at the bottom.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Theme::withOpacity(Theme::panel(), 0));
        gradient.setColorAt(1, Theme::panel());
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

ChildrenList::ChildrenList(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QWidget(this);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(14, 9, 14, 9);
    titleRow->setSpacing(6);
    titleRow->addWidget(Widgets::label(qs(L10n::t("当前目录")), AppFont::make(11, AppFont::Weight::semibold),
                                       Theme::secondary(), title));
    m_count = Widgets::label(QString(), AppFont::make(9.5, AppFont::Weight::medium), Theme::tertiary(), title);
    m_count->setContentsMargins(5, 1, 5, 1);
    // The radius is half the font's line height plus one, so the badge ends read as round; a
    // 12-pixel line height gives a 7px radius.
    m_count->setStyleSheet(QString("QLabel { background: %1; border-radius: %2px; }")
                               .arg(Theme::withOpacity(Theme::label(), 0.06).name(QColor::HexArgb))
                               .arg(int(QFontMetricsF(m_count->font()).height() / 2 + 1)));
    titleRow->addWidget(m_count);
    titleRow->addStretch(1);

    m_sortButton = new QToolButton(title);
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    m_sortButton->setText(Symbols::ligature("arrow.up.arrow.down"));
    m_sortButton->setFont(Symbols::font(10));
    Widgets::setPlainToolTip(m_sortButton, qs(L10n::t("排序方式")));
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    m_sortButton->setAutoRaise(true);
    m_sortButton->setFixedWidth(20);
    m_sortButton->setStyleSheet(QString("QToolButton { border: none; color: %1; } QToolButton::menu-indicator { "
                                        "image: none; width: 0; }")
                                    .arg(Theme::secondary().name(QColor::HexArgb)));
    auto* menu = new CheckMarkMenu(m_sortButton);
    auto* group = new QActionGroup(menu);
    const std::pair<ChildrenModel::SortMode, QString> modes[] = {
        {ChildrenModel::SortMode::size, qs(L10n::t("按大小"))},
        {ChildrenModel::SortMode::name, qs(L10n::t("按名称"))},
    };
    for (const auto& [mode, text] : modes) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        // Size starts checked; the action group is exclusive by default, so checking one action
        // unchecks the other.
        action->setChecked(mode == ChildrenModel::SortMode::size);
        group->addAction(action);
        // The structured binding is copied into an init-capture so the lambda keeps its own mode.
        connect(action, &QAction::triggered, this, [this, mode = mode] { setSortMode(mode); });
    }
    m_sortButton->setMenu(menu);
    titleRow->addWidget(m_sortButton);
    column->addWidget(title);
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    m_model = new ChildrenModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setModel(m_model);
    // The delegate is parented to the list, so it is destroyed with it.
    m_rows = new ChildRowDelegate(m_state, m_list);
    m_list->setItemDelegate(m_rows);
    Widgets::paintedRowList(m_list, Theme::panel());
    // Counts that do not fit a line under a name wrap, and their row grows, at the list's width.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ChildrenList::fitRows);
    // Resizes of the viewport reach eventFilter, so row heights are refitted whenever the width
    // changes.
    m_list->viewport()->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(m_list, 1);
    // The band is a child of this widget but outside the layout; resizeEvent places it over the
    // list.
    m_fade = new FadeBand(this);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // nodeAt returns null for the summary row and out-of-range rows, so such a click selects
        // nothing.
        if (FileNode::Ptr node = m_model->nodeAt(index.row())) {
            m_state.setSelectedNode(node);
        }
    });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (FileNode::Ptr node = m_model->nodeAt(index.row())) {
            m_state.enter(node);
        }
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &ChildrenList::showContextMenu);
    connect(&m_state, &AppState::changed, this, &ChildrenList::refresh);
    refresh();
}

void ChildrenList::setSortMode(ChildrenModel::SortMode mode) {
    if (mode == m_model->sortMode()) {
        return;
    }
    // The checked action is found by comparing its text with the translated label for the mode.
    for (QAction* action : m_sortButton->menu()->actions()) {
        action->setChecked(action->text() ==
                           qs(mode == ChildrenModel::SortMode::size ? L10n::t("按大小") : L10n::t("按名称")));
    }
    // A name sort of 4096 or more children finishes on a worker, so the rows may reorder after
    // this returns.
    m_model->reset(m_state.currentNode(), mode);
}

void ChildrenList::refresh() {
    const FileNode::Ptr& directory = m_state.currentNode();
    // With no directory the values are 0 and -1, the members' starting values, so the first
    // refresh with no directory does not reset the model.
    const std::size_t count = directory ? directory->children.size() : 0;
    const std::int64_t size = directory ? directory->size : -1;
    // A deletion inside the shown folder changes its count or size: the model refills, but the
    // scroll position is kept.
    if (directory.get() != m_shownDirectory || count != m_shownCount || size != m_shownSize) {
        const bool sameDirectory = directory.get() == m_shownDirectory;
        m_shownDirectory = directory.get();
        m_shownCount = count;
        m_shownSize = size;
        m_model->reset(directory, m_model->sortMode());
        if (!sameDirectory) {
            m_list->scrollToTop();
        }
        m_count->setVisible(bool(directory));
        m_count->setText(QString::number(count));
    }
    // The delegate reads the selection from the shared state, so a repaint is enough to show a new
    // one.
    if (m_state.selectedNode().get() != m_shownSelection) {
        m_shownSelection = m_state.selectedNode().get();
        m_list->viewport()->update();
    }
}

void ChildrenList::showContextMenu(const QPoint& pos) {
    // A point below the rows gives row -1, and the summary row gives null too; neither opens a
    // menu.
    const FileNode::Ptr node = m_model->nodeAt(m_list->indexAt(pos).row());
    if (!node) {
        return;
    }
    QMenu menu(this);
    QAction* reveal = menu.addAction(qs(L10n::t("在 Finder 中显示")));
    QAction* copy = menu.addAction(qs(L10n::t("复制路径")));
    // exec blocks until the menu closes and returns null when it is dismissed, which matches
    // neither action.
    QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(pos));
    if (chosen == reveal) {
        DesktopServices::revealInFileManager(node->path());
    } else if (chosen == copy) {
        copyPathWithNotice(m_state, node->path());
    }
}

void ChildrenList::fitRows() {
    // Rows of one height while every one takes one line; else each of its own, laid out again
    // whenever the width changes.
    const bool oneHeight = m_rows->rowsOfOneLine(*m_model, m_list->viewport()->width());
    // The list's sizing is switched only when the answer changes.
    if (oneHeight != m_list->uniformItemSizes()) {
        if (oneHeight) {
            Widgets::rowsOfOneHeight(m_list);
        } else {
            Widgets::rowsOfTheirOwnHeight(m_list);
        }
    }
}

bool ChildrenList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        fitRows();
    }
    // The base result is returned so the resize still reaches the viewport.
    return QWidget::eventFilter(watched, event);
}

void ChildrenList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect list = m_list->geometry();
    // QRect::bottom is top + height - 1, so a list at y 40 and height 300 has bottom 339, and the
    // 26-pixel band spans 314 to 339.
    m_fade->setGeometry(list.left(), list.bottom() - 26 + 1, list.width(), 26);
    // Raised so it is painted above its sibling, the list.
    m_fade->raise();
}

} // namespace qnt
