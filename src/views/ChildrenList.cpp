/*
 * Shows the current directory's children as a list with a final summary row for folded small
 * files. ChildrenModel copies and sorts the directory's children into rows. ChildRowDelegate
 * paints each row and reads the selection from AppState rather than from the view. ChildrenList
 * builds the header, sort menu and list, and listens to AppState::changed. Its refresh rebuilds
 * the model only when the shown directory, its child count or its size differs from what was last
 * shown. User input goes back to AppState: a click selects a node and a double click enters it.
 */
#include "views/ChildrenList.h"

#include "app/AppEnvironment.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/Collation.h"
#include "views/AnalysisSupport.h"
#include "views/FileIconView.h"
#include "views/Painting.h"
#include "views/Platform.h"
#include "views/Symbols.h"
#include "views/Text.h"
#include "views/Theme.h"
#include "views/Typography.h"
#include "views/Widgets.h"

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

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qnt {

// ---------------------------------------------------------------------------------------------
// Model

ChildrenModel::ChildrenModel(QObject* parent) : QAbstractListModel(parent) {}

// Sorting a copy leaves the tree's own child order untouched, so stable sorting can fall back on
// it for ties.
std::vector<FileNode::Ptr> ChildrenModel::sortedChildren(const FileNode& directory, SortMode mode) {
    std::vector<FileNode::Ptr> children = directory.children;
    if (mode == SortMode::size) {
        // Larger first; equal sizes keep their tree order because the sort is stable.
        std::stable_sort(children.begin(), children.end(),
                         [](const FileNode::Ptr& a, const FileNode::Ptr& b) { return a->size > b->size; });
    } else {
        // Names go through the platform's localized comparison, so the ordering follows the user's
        // locale instead of byte order.
        std::stable_sort(children.begin(), children.end(), [](const FileNode::Ptr& a, const FileNode::Ptr& b) {
            return Collation::localizedStandardCompare(a->name, b->name) < 0;
        });
    }
    return children;
}

// For example, a 30-byte child of a 120-byte parent gives 0.25. A null parent or a parent under 1
// byte gives 0 instead of dividing by zero. A child reporting more than its parent is capped at 1,
// so the bar never overflows the row.
double ChildrenModel::share(const FileNode& node, const FileNode* parent) {
    if (!parent || parent->size < 1) {
        return 0;
    }
    return std::min(double(node.size) / double(parent->size), 1.0);
}

QString ChildrenModel::subtitle(const FileNode& node) {
    // Packages are directories too, so this case must be checked before the plain directory case.
    if (node.isDirectory && node.isPackage) {
        return qs(L10n::format("应用/资源包 · %@ 个文件", {formattedCount(node.fileCount)}));
    }
    if (node.isDirectory) {
        return qs(
            L10n::format("%@ 个子目录 · %@ 个文件", {std::to_string(node.dirCount), formattedCount(node.fileCount)}));
    }
    return qs(L10n::format("%@ · %@ 个文件", {node.kindLabel(), formattedCount(node.fileCount)}));
}

// The begin/end reset pair makes attached views drop every index and re-query rowCount. A null
// directory leaves no children and no summary row, so zero rows.
void ChildrenModel::reset(FileNode::Ptr directory, SortMode mode) {
    beginResetModel();
    m_directory = std::move(directory);
    m_mode = mode;
    m_children = m_directory ? sortedChildren(*m_directory, mode) : std::vector<FileNode::Ptr>{};
    endResetModel();
}

// Any row outside the children gives null, including the summary row. With 3 children and small
// files, rowCount is 4 and nodeAt(3) is null.
FileNode::Ptr ChildrenModel::nodeAt(int row) const {
    return row >= 0 && std::size_t(row) < m_children.size() ? m_children[std::size_t(row)] : nullptr;
}

// Linear scan comparing raw pointers, so it finds the exact node object, not an equal-looking one.
int ChildrenModel::rowOf(const FileNode* node) const {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == node) {
            return int(i);
        }
    }
    return -1;
}

int ChildrenModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat list: no row has children of its own.
    if (parent.isValid()) {
        return 0;
    }
    return int(m_children.size()) + (hasSummaryRow() ? 1 : 0);
}

QVariant ChildrenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const FileNode::Ptr node = nodeAt(index.row());
    switch (role) {
    case IsSummaryRole:
        // A row is the summary row exactly when no child node sits at that index.
        return !node;
    case Qt::DisplayRole:
        return node ? qs(node->displayName()) : QVariant();
    case Qt::ToolTipRole:
        return node ? qs(node->path()) : QVariant();
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Delegate

namespace {

// Layout metrics in points, shared by sizeHint, paintChild and paintSummary so the measured and
// painted rows agree.
constexpr double kIcon = 26;
constexpr double kPadX = 10;
constexpr double kPadY = 6;
constexpr double kSpacing = 9;

QFont nameFont() {
    return AppFont::make(11.5, AppFont::Weight::medium);
}
QFont subtitleFont() {
    return AppFont::make(9.5);
}
QFont sizeFont() {
    return AppFont::make(10.5, AppFont::Weight::semibold, AppFont::Design::rounded);
}
QFont shareFont() {
    return AppFont::make(9);
}

} // namespace

ChildRowDelegate::ChildRowDelegate(AppState& state, QObject* parent) : QStyledItemDelegate(parent), m_state(state) {}

QSize ChildRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The text block is the name line, a 2-point gap and the subtitle line; the row fits whichever
    // is taller, this block or the 26-point icon.
    const double text = QFontMetricsF(nameFont()).height() + 2 + QFontMetricsF(subtitleFont()).height();
    // One point of spacing between rows is part of each row.
    return QSize(option.rect.width(), int(std::ceil(2 * kPadY + std::max(kIcon, text) + 1)));
}

void ChildRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ChildrenModel*>(index.model());
    if (!model) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The bottom point of each row is left unpainted; it is the one-point row spacing that
    // sizeHint includes.
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -1);
    if (const FileNode::Ptr node = model->nodeAt(index.row())) {
        // Hover is drawn only outside snapshot mode and only while the style reports the mouse
        // over this row.
        const bool hovering = !AppEnvironment::isSnapshot() && (option.state & QStyle::State_MouseOver);
        // Selection is compared by pointer against AppState's selected node, because the list view
        // itself keeps no selection.
        paintChild(*painter, row, *node, model->directory().get(), m_state.selectedNode() == node, hovering);
    } else if (model->directory()) {
        paintSummary(*painter, row, *model->directory());
    }
    painter->restore();
}

void ChildRowDelegate::paintChild(QPainter& painter, const QRectF& row, const FileNode& node, const FileNode* parent,
                                  bool selected, bool hovering) const {
    const double share = ChildrenModel::share(node, parent);
    // The bar's width is the share of the row, e.g. 0.25 of a 400-point row fills 100 points. It
    // is stronger when the row is selected.
    if (share > 0) {
        painter.fillRect(QRectF(row.left(), row.top(), share * row.width(), row.height()),
                         Theme::withOpacity(Theme::accent(), selected ? 0.16 : 0.055));
    }
    // The highlight is inset 3 points on each side so its rounded corners clear the list edges.
    const QRectF highlight = row.adjusted(3, 0, -3, 0);
    if (selected) {
        Painting::fillRounded(painter, highlight, 6, Theme::withOpacity(Theme::accent(), 0.1));
    } else if (hovering) {
        Painting::fillRounded(painter, highlight, 6, Theme::withOpacity(Theme::label(), 0.04));
    }

    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    FileIconView::paint(painter, QRectF(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon), node);

    const QFontMetricsF sizeMetrics(sizeFont());
    const QFontMetricsF shareMetrics(shareFont());
    const QString sizeText = qs(formattedBytesShort(node.size));
    // The share is rounded to a whole percent, so a child under 0.5% shows "0%".
    const QString shareText = QString::asprintf("%.0f%%", share * 100);
    // The trailing column is as wide as the wider of the size and percentage texts. Both are
    // right-aligned in it, so their right edges line up.
    const double trailing =
        std::max(sizeMetrics.horizontalAdvance(sizeText), shareMetrics.horizontalAdvance(shareText)) + 1;
    const double trailingHeight = sizeMetrics.height() + 2 + shareMetrics.height();
    const double trailingTop = inner.center().y() - trailingHeight / 2;
    painter.setFont(sizeFont());
    painter.setPen(Theme::label());
    painter.drawText(QRectF(inner.right() - trailing, trailingTop, trailing, sizeMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, sizeText);
    painter.setFont(shareFont());
    painter.setPen(Theme::tertiary());
    painter.drawText(
        QRectF(inner.right() - trailing, trailingTop + sizeMetrics.height() + 2, trailing, shareMetrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, shareText);

    const double textLeft = inner.left() + kIcon + kSpacing;
    // The text column runs from after the icon to 6 points before the trailing column. It is
    // clamped at 0 when the row is too narrow.
    const double textWidth = std::max(0.0, inner.right() - trailing - 6 - textLeft);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF subMetrics(subtitleFont());
    const double textHeight = nameMetrics.height() + 2 + subMetrics.height();
    const double top = inner.center().y() - textHeight / 2;
    painter.setFont(nameFont());
    painter.setPen(Theme::label());
    painter.drawText(QRectF(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(qs(node.displayName()), Qt::ElideMiddle, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(textLeft, top + nameMetrics.height() + 2, textWidth, subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subMetrics.elidedText(ChildrenModel::subtitle(node), Qt::ElideRight, textWidth));
}

void ChildRowDelegate::paintSummary(QPainter& painter, const QRectF& row, const FileNode& directory) const {
    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // The summary row takes the icon slot with a faint rounded tile and an ellipsis symbol instead
    // of a file icon.
    const QRectF iconRect(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon);
    Painting::fillRounded(painter, iconRect, 7, Theme::withOpacity(Theme::label(), 0.04));
    Symbols::paint(painter, iconRect, "ellipsis", Theme::tertiary(), 11);

    const QFont bytesFont = AppFont::make(10, AppFont::Weight::medium, AppFont::Design::rounded);
    const QString bytes = qs(formattedBytesShort(directory.smallFileBytes));
    // The byte text is measured first so that the title column can stop 6 points before it.
    const double bytesWidth = QFontMetricsF(bytesFont).horizontalAdvance(bytes) + 1;
    painter.setFont(bytesFont);
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(inner.right() - bytesWidth, inner.top(), bytesWidth, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter, bytes);

    const QFont titleFont = AppFont::make(10.5, AppFont::Weight::medium);
    const QFont noteFont = AppFont::make(9);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF noteMetrics(noteFont);
    const double left = iconRect.right() + kSpacing;
    const double width = std::max(0.0, inner.right() - bytesWidth - 6 - left);
    const double top = inner.center().y() - (titleMetrics.height() + 2 + noteMetrics.height()) / 2;
    painter.setFont(titleFont);
    painter.setPen(Theme::secondary());
    painter.drawText(
        QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(qs(L10n::format("其余 %@ 个小文件", {formattedCount(directory.smallFileCount)})),
                                Qt::ElideRight, width));
    painter.setFont(noteFont);
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(left, top + titleMetrics.height() + 2, width, noteMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     noteMetrics.elidedText(qs(L10n::t("小于显示阈值，已合并计入目录总量")), Qt::ElideRight, width));
}

// ---------------------------------------------------------------------------------------------
// List

namespace {

// The band at the bottom of the list under which the rows fade out.
class FadeBand : public QWidget {
public:
    // The band ignores the mouse, so clicks and hovers fall through to the rows under it.
    explicit FadeBand(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The gradient runs top to bottom, from fully transparent panel colour to opaque panel
        // colour.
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
    // The count badge's corner radius is half the font height plus one, which turns the padded
    // label into a capsule.
    m_count = Widgets::label(QString(), AppFont::make(9.5, AppFont::Weight::medium), Theme::tertiary(), title);
    m_count->setContentsMargins(5, 1, 5, 1);
    m_count->setStyleSheet(QString("QLabel { background: %1; border-radius: %2px; }")
                               .arg(Theme::withOpacity(Theme::label(), 0.06).name(QColor::HexArgb))
                               .arg(int(QFontMetricsF(m_count->font()).height() / 2 + 1)));
    titleRow->addWidget(m_count);
    titleRow->addStretch(1);

    m_sortButton = new QToolButton(title);
    m_sortButton->setText(Symbols::ligature("arrow.up.arrow.down"));
    m_sortButton->setFont(Symbols::font(10));
    m_sortButton->setToolTip(qs(L10n::t("排序方式")));
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    m_sortButton->setAutoRaise(true);
    m_sortButton->setFixedWidth(20);
    m_sortButton->setStyleSheet(QString("QToolButton { border: none; color: %1; } QToolButton::menu-indicator { "
                                        "image: none; width: 0; }")
                                    .arg(Theme::secondary().name(QColor::HexArgb)));
    auto* menu = new QMenu(m_sortButton);
    auto* group = new QActionGroup(menu);
    // The menu starts with "by size" checked, matching the model's default sort mode. The action
    // group keeps at most one mode checked.
    const std::pair<ChildrenModel::SortMode, QString> modes[] = {
        {ChildrenModel::SortMode::size, qs(L10n::t("按大小"))},
        {ChildrenModel::SortMode::name, qs(L10n::t("按名称"))},
    };
    for (const auto& [mode, text] : modes) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(mode == ChildrenModel::SortMode::size);
        group->addAction(action);
        // The init-capture copies the mode into the lambda, because a structured binding is not
        // captured by name here.
        connect(action, &QAction::triggered, this, [this, mode = mode] { setSortMode(mode); });
    }
    m_sortButton->setMenu(menu);
    titleRow->addWidget(m_sortButton);
    column->addWidget(title);
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    m_model = new ChildrenModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ChildRowDelegate(m_state, m_list));
    // Every row, the summary row included, gets the same height from sizeHint. So the view can
    // skip measuring each row, which matters for directories with very many children.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The view keeps no selection of its own; the delegate paints the selection from AppState.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking plus WA_Hover on the viewport is what sets State_MouseOver for the delegate
    // while the mouse merely hovers.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Theme::panel());
    m_list->setPalette(listPalette);
    // With the viewport not filling itself, the list's Base colour is set to the panel colour so
    // the list blends into the panel.
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);
    // The fade band sits outside the layout; resizeEvent places it over the bottom of the list.
    m_fade = new FadeBand(this);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Clicks on the summary row do nothing because nodeAt returns null there.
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
    // Every state change calls refresh, which itself decides whether anything visible changed.
    connect(&m_state, &AppState::changed, this, &ChildrenList::refresh);
    refresh();
}

void ChildrenList::setSortMode(ChildrenModel::SortMode mode) {
    if (mode == m_model->sortMode()) {
        return;
    }
    // Checked marks are matched by action text, so a mode set from code also moves the check in
    // the menu.
    for (QAction* action : m_sortButton->menu()->actions()) {
        action->setChecked(action->text() ==
                           qs(mode == ChildrenModel::SortMode::size ? L10n::t("按大小") : L10n::t("按名称")));
    }
    // Resorts the current directory's children; refresh's cached directory, count and size stay
    // valid because the contents are unchanged.
    m_model->reset(m_state.currentNode(), mode);
}

QModelIndex ChildrenList::indexOf(const FileNode* node) const {
    const int row = m_model->rowOf(node);
    return row < 0 ? QModelIndex() : m_model->index(row);
}

void ChildrenList::refresh() {
    const FileNode::Ptr& directory = m_state.currentNode();
    const std::size_t count = directory ? directory->children.size() : 0;
    // -1 stands for "no directory", so a null directory after a shown one always counts as a
    // change.
    const std::int64_t size = directory ? directory->size : -1;
    // A deletion inside the same directory changes the count or size and triggers a rebuild even
    // though the pointer is the same.
    if (directory.get() != m_shownDirectory || count != m_shownCount || size != m_shownSize) {
        const bool sameDirectory = directory.get() == m_shownDirectory;
        m_shownDirectory = directory.get();
        m_shownCount = count;
        m_shownSize = size;
        m_model->reset(directory, m_model->sortMode());
        // Only a different directory scrolls back to the top; a rebuild of the same directory
        // keeps the scroll position.
        if (!sameDirectory) {
            m_list->scrollToTop();
        }
        m_count->setVisible(bool(directory));
        m_count->setText(QString::number(count));
    }
    // A selection change needs no model reset. A repaint is enough because the delegate reads the
    // selection at paint time.
    if (m_state.selectedNode().get() != m_shownSelection) {
        m_shownSelection = m_state.selectedNode().get();
        m_list->viewport()->update();
    }
}

void ChildrenList::showContextMenu(const QPoint& pos) {
    const FileNode::Ptr node = m_model->nodeAt(m_list->indexAt(pos).row());
    // Empty space and the summary row get no menu.
    if (!node) {
        return;
    }
    QMenu menu(this);
    QAction* reveal = menu.addAction(qs(L10n::t("在 Finder 中显示")));
    QAction* copy = menu.addAction(qs(L10n::t("复制路径")));
    // exec blocks until the menu closes and returns the chosen action, or null when dismissed.
    QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(pos));
    if (chosen == reveal) {
        Platform::revealInFileManager(node->path());
    } else if (chosen == copy) {
        copyPathWithNotice(m_state, node->path());
    }
}

void ChildrenList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect list = m_list->geometry();
    // QRect::bottom is top + height - 1, so the band covers exactly the list's last 26 pixel rows.
    // raise keeps it painted above the list.
    m_fade->setGeometry(list.left(), list.bottom() - 26 + 1, list.width(), 26);
    m_fade->raise();
}

} // namespace qnt
