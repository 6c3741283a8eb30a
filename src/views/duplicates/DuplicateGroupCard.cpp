/*
 * Draws each duplicate group as a rounded card in a list: a header with the copy count, the size
 * of each copy and the bytes that deleting frees, then one row per file with a tick box, icon,
 * name, folder, date, an optional "保留" badge and the reason a deletion would refuse it. The ticked
 * paths and the keep strategy are read from DuplicateGroupsModel on each paint and each event.
 * cardRect, rowHeights, rowRect and fileTexts compute the geometry, and paint, sizeHint,
 * editorEvent and helpEvent all go through them, so clicks and tooltips land where things are
 * drawn. A release on a tick box hands the file's path to the toggle callback.
 */
#include "views/duplicates/DuplicateGroupCard.h"

#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "views/controls/BoxedText.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/FileIconView.h"
#include "views/controls/Widgets.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/AppFont.h"
#include "views/style/ControlStyle.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace qnt {

namespace {

// Spacing in unscaled units. The tick size and the date width go through AppFont::scaledSize in
// Metrics; the icon size does not.
constexpr double kListPadding = 16;
constexpr double kCardGap = 10;
constexpr double kHeaderPadX = 12;
constexpr double kHeaderPadY = 8;
constexpr double kHeaderSpacing = 8;
constexpr double kRowPadX = 12;
constexpr double kRowPadY = 5;
constexpr double kRowSpacing = 9;
constexpr double kIcon = 24;
constexpr double kTick = 14;
constexpr double kDateBox = 80;

// One radius for the card's fill, its clip and its outline, so the three match.
constexpr double kRadius = 10;

// The "保留" badge's capsule.
CapsuleLabel::Look keptLook() {
    // Text in the positive colour over the same colour at 12% opacity.
    return {Theme::positive(), Theme::withOpacity(Theme::positive(), 0.12), {5, 1.5}};
}

// The width of the header's symbol.
double symbolWidth() {
    // The symbol's scaled point size (the 10 that paintHeader passes) plus 2.
    return AppFont::scaledSize(10) + 2;
}

// Where a file row's tick box and date lie within the row's first lines (anchor).
QRectF tickBox(const QRectF& anchor, double size) {
    // Centred vertically in the anchor and inset from its left edge by the row padding.
    return {anchor.left() + kRowPadX, anchor.center().y() - size / 2, size, size};
}
QRectF dateBox(const QRectF& anchor, double width) {
    // Right-aligned in the anchor, with the row padding at the right, top and bottom.
    return {anchor.right() - kRowPadX - width, anchor.top() + kRowPadY, width, anchor.height() - 2 * kRowPadY};
}

double topPadding(int row) {
    // The first card gets the list padding above it; the cards below it get none, so the only
    // space between two cards is the gap below the upper one.
    return row == 0 ? kListPadding : 0;
}

double bottomPadding(int row, int rowCount) {
    // With three rows, row 0 has 16 above and 10 below, row 1 has 0 and 10, and row 2 has 0 above
    // and 16 below.
    return row == rowCount - 1 ? kListPadding : kCardGap;
}

// Why the deletion would refuse a file of the group; empty when it would not.
const std::string& refusalOf(const ListedDuplicateGroup& group, std::size_t file) {
    static const std::string none;
    // A reference to a static empty string when the file is not refused, so the returned reference
    // never dangles.
    return group.isRefused(file) ? group.refusals[file].reason : none;
}

const DuplicateGroupsModel* groupsOf(const QModelIndex& index) {
    // Null when the index belongs to some other model, which makes every caller fall back to
    // drawing or doing nothing.
    return qobject_cast<const DuplicateGroupsModel*>(index.model());
}

// The group a row of the list shows; null outside the rows.
const ListedDuplicateGroup* groupOf(const QModelIndex& index) {
    const DuplicateGroupsModel* model = groupsOf(index);
    // Null too when the model has no group at that row.
    return model ? model->groupAt(index.row()) : nullptr;
}

} // namespace

DuplicateGroupCard::Metrics::Metrics()
    : count(AppFont::make(11, AppFont::Weight::semibold)), each(AppFont::make(10)),
      free(AppFont::make(10, AppFont::Weight::semibold, AppFont::Design::rounded)),
      name(AppFont::make(10.5, AppFont::Weight::medium)),
      folder(AppFont::make(9, AppFont::Weight::regular, AppFont::Design::monospaced)),
      badge(AppFont::make(8.5, AppFont::Weight::semibold)), date(AppFont::make(9)),
      tickSize(AppFont::scaledSize(kTick)), dateWidth(AppFont::scaledSize(kDateBox)), nameLine(nameLineHeight(name)),
      folderLine(nameLineHeight(folder)) {
    // The header padding plus the taller of the count font's line and the symbol font's line.
    header = 2 * kHeaderPadY + std::max(QFontMetricsF(count).height(), QFontMetricsF(Symbols::font(10)).height());
    const double text = nameLine + 1 + folderLine;
    // A plain row fits the tallest of the tick box, the icon and the two text lines with 1 between
    // them. With a name line of 14 and a folder line of 12, the text is 27 tall, larger than the
    // icon's 24, so the row is 10 + 27 = 37.
    row = 2 * kRowPadY + std::max({tickSize, kIcon, text});
}

DuplicateGroupCard::DuplicateGroupCard(Toggle onToggle, QObject* parent)
    : QStyledItemDelegate(parent), m_onToggle(std::move(onToggle)) {}

// Inset horizontally by the list padding, with the width clamped at zero; the height loses exactly
// the padding that sizeHint added above and below.
QRectF DuplicateGroupCard::cardRect(const QRect& item, int row, int rowCount) {
    const QRectF r(item);
    return {r.left() + kListPadding, r.top() + topPadding(row), std::max(0.0, r.width() - 2 * kListPadding),
            r.height() - topPadding(row) - bottomPadding(row, rowCount)};
}

std::vector<double> DuplicateGroupCard::rowHeights(double width, const ListedDuplicateGroup& group) const {
    // Each row starts at the standard height; only a refused file whose node and path exist grows,
    // to fit its wrapped reason.
    std::vector<double> rows(group.group.files.size(), m_metrics.row);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (group.isRefused(i) && group.group.files[i] && i < group.paths.size()) {
            const QRectF row(0, 0, width, m_metrics.row);
            const FileTexts f = fileTexts(row, *group.group.files[i], group.paths[i], false, refusalOf(group, i));
            // The row ends one row padding below the reason's last line, and is never shorter than
            // a plain row.
            rows[i] = std::max(m_metrics.row, f.why->box.top() + f.why->height() + kRowPadY);
        }
    }
    return rows;
}

double DuplicateGroupCard::cardHeight(const std::vector<double>& rows) const {
    // The 1 is the separator line that paint draws right under the header.
    double height = m_metrics.header + 1;
    for (const double row : rows) {
        height += row;
    }
    return height;
}

QRectF DuplicateGroupCard::rowRect(const QRectF& card, const std::vector<double>& rows, std::size_t file) const {
    // A row's top is the header and separator plus the heights of every row before it.
    double top = card.top() + m_metrics.header + 1;
    for (std::size_t i = 0; i < file && i < rows.size(); ++i) {
        top += rows[i];
    }
    // An index past the heights gets the standard height rather than reading out of range.
    return {card.left(), top, card.width(), file < rows.size() ? rows[file] : m_metrics.row};
}

QRectF DuplicateGroupCard::tickRect(const QRectF& card, const ListedDuplicateGroup& group, std::size_t file) const {
    // The box sits on a standard-height anchor at the row's top, so it stays beside the name even
    // when a refusal makes the row taller.
    const QRectF row = rowRect(card, rowHeights(card.width(), group), file);
    return tickBox(QRectF(row.topLeft(), QSizeF(row.width(), m_metrics.row)), m_metrics.tickSize);
}

std::optional<std::size_t> DuplicateGroupCard::tickAt(const QRectF& card, const ListedDuplicateGroup& group,
                                                      const QPointF& point) const {
    // The first file whose box, widened by 3 on every side, contains the point; rows past the
    // paths are never tested.
    const std::vector<double> rows = rowHeights(card.width(), group);
    for (std::size_t i = 0; i < rows.size() && i < group.paths.size(); ++i) {
        const QRectF row = rowRect(card, rows, i);
        // A little slack around the box: it is small, and nothing else in the row reacts.
        const QRectF box = tickBox(QRectF(row.topLeft(), QSizeF(row.width(), m_metrics.row)), m_metrics.tickSize);
        if (box.adjusted(-3, -3, 3, 3).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

QString DuplicateGroupCard::folderLine(const FileNode& node, const std::string& path) {
    // An em dash stands in for the folder when the node's parent is gone or the path has no folder
    // part.
    const std::string folder = node.parent.expired() ? std::string() : PathUtils::deletingLastComponent(path);
    return folder.empty() ? QStringLiteral("—") : oneLine(folder);
}

QSize DuplicateGroupCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ListedDuplicateGroup* group = groupOf(index);
    const int rows = index.model() ? index.model()->rowCount() : 0;
    double card = m_metrics.header + 1;
    // Without refusals every row is standard, so the height needs no measuring of text.
    if (group && group->refusals.empty()) {
        card += static_cast<double>(group->group.files.size()) * m_metrics.row;
    } else if (group) {
        // A file the deletion would refuse says why in the lines that takes at the card's width,
        // which the list's viewport gives (the option's is the list's own, scroll bar included).
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const int width = view ? view->viewport()->width() : option.rect.width();
        // A card laid out at the viewport's width gives the width the rows wrap at when painted.
        card = cardHeight(rowHeights(cardRect(QRect(0, 0, width, 0), index.row(), rows).width(), *group));
    }
    // No width: the list makes each card's item as wide as its viewport, whereas the option's is the
    // list's own, scroll bar included, and an item that wide takes hovers beside where it is drawn.
    return {0, int(std::ceil(topPadding(index.row()) + card + bottomPadding(index.row(), rows)))};
}

// The outer save holds the render hints and the inner one the rounded clip; the outline is stroked
// after the clip is lifted.
void DuplicateGroupCard::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ListedDuplicateGroup* shown = groupOf(index);
    if (!shown) {
        return;
    }
    const ListedDuplicateGroup& group = *shown;
    const QRectF card = cardRect(option.rect, index.row(), index.model()->rowCount());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    Painting::fillRounded(*painter, card, kRadius, Theme::panel());
    painter->save();
    painter->setClipPath(Painting::roundedRect(card, kRadius));
    // Ticks and the kept path are worked out once per paint and then shared by the header and
    // every row.
    const PathSet& selected = groupsOf(index)->tickedPaths();
    paintHeader(*painter, card, group, groupsOf(index)->keepStrategy(), selected);
    painter->fillRect(QRectF(card.left(), card.top() + m_metrics.header, card.width(), 1), Theme::separator());
    const std::optional<std::string> kept = DuplicateKeepRules::keepPath(group, selected);
    const std::vector<double> rows = rowHeights(card.width(), group);
    for (std::size_t i = 0; i < group.group.files.size() && i < group.paths.size(); ++i) {
        const QRectF row = rowRect(card, rows, i);
        // Rows outside the item's rectangle and files without a node are skipped.
        if (!row.intersects(option.rect) || !group.group.files[i]) {
            continue;
        }
        const std::string& path = group.paths[i];
        paintFile(*painter, row, *group.group.files[i], path, selected.contains(path), kept && *kept == path,
                  refusalOf(group, i));
    }
    painter->restore();
    Painting::strokeInside(*painter, card, kRadius, Theme::withOpacity(Theme::separator(), 0.5), 0.7);
    painter->restore();
}

DuplicateGroupCard::HeaderWords DuplicateGroupCard::headerWords(const ListedDuplicateGroup& group,
                                                                KeepStrategy strategy, const PathSet& selected) {
    // Copies share their length, not their blocks (a sparse copy), and a name whose file has
    // another name frees nothing: each copy counts what deleting it frees.
    return {qs(L10n::format("%@ 个相同文件", {Count::plain(group.group.files.size())})),
            qs(L10n::format("· 每个 %@", {formattedBytesShort(group.group.length())})),
            qs(L10n::format("可释放 %@",
                            {formattedBytesShort(DuplicateKeepRules::wastedBytes(group, strategy, selected))}))};
}

std::vector<BoxedText> DuplicateGroupCard::headerTexts(const QRectF& card, const ListedDuplicateGroup& group,
                                                       KeepStrategy strategy, const PathSet& selected) const {
    // The free bytes sit at the right, as wide as their whole text, so they are never cut. The
    // count follows the symbol, and the size of each copy fills what is left before the free
    // bytes.
    const QRectF inner(card.left() + kHeaderPadX, card.top() + kHeaderPadY, card.width() - 2 * kHeaderPadX,
                       m_metrics.header - 2 * kHeaderPadY);
    const double x = inner.left() + symbolWidth() + kHeaderSpacing;

    const HeaderWords words = headerWords(group, strategy, selected);
    const double freeWidth = QFontMetricsF(m_metrics.free).horizontalAdvance(words.free) + 1;
    const double limit = inner.right() - freeWidth - kHeaderSpacing;
    // The count is capped so it never runs into the free text. With inner right 500 and free width
    // 80, the limit is 412, and a 90-wide count starting at x keeps min(91, 412 − x).
    const double countWidth =
        std::min(QFontMetricsF(m_metrics.count).horizontalAdvance(words.count) + 1, std::max(0.0, limit - x));
    const double eachLeft = x + countWidth + kHeaderSpacing;
    return {
        {QRectF(inner.right() - freeWidth, inner.top(), freeWidth, inner.height()), m_metrics.free, Theme::warning(),
         words.free, Qt::ElideRight, Qt::AlignRight},
        {QRectF(x, inner.top(), countWidth, inner.height()), m_metrics.count, Theme::label(), words.count},
        {QRectF(eachLeft, inner.top(), std::max(0.0, limit - eachLeft), inner.height()), m_metrics.each,
         Theme::secondary(), words.each},
    };
}

void DuplicateGroupCard::paintHeader(QPainter& painter, const QRectF& card, const ListedDuplicateGroup& group,
                                     KeepStrategy strategy, const PathSet& selected) const {
    const QRectF symbol(card.left() + kHeaderPadX, card.top() + kHeaderPadY, symbolWidth(),
                        m_metrics.header - 2 * kHeaderPadY);
    Symbols::paint(painter, symbol, "square.on.square", Theme::warning(), 10);
    for (const BoxedText& text : headerTexts(card, group, strategy, selected)) {
        text.paint(painter);
    }
}

DuplicateGroupCard::FileTexts DuplicateGroupCard::fileTexts(const QRectF& row, const FileNode& node,
                                                            const std::string& path, bool kept,
                                                            const std::string& refusal) const {
    // The name and the folder stand where they do in a row of its own height; why the deletion
    // would refuse the file follows below them.
    const QRectF anchor(row.topLeft(), QSizeF(row.width(), m_metrics.row));
    const QRectF inner = anchor.adjusted(kRowPadX, kRowPadY, -kRowPadX, -kRowPadY);
    // The texts start after the tick box, a gap, the icon and another gap.
    const double x = inner.left() + m_metrics.tickSize + kRowSpacing + kIcon + kRowSpacing;
    FileTexts f;
    double right = inner.right();
    // The date takes room from the right only when the file has a modification time.
    if (node.modifiedAt) {
        f.texts.push_back({dateBox(anchor, m_metrics.dateWidth), m_metrics.date, Theme::tertiary(),
                           qs(formattedDate(*node.modifiedAt)), Qt::ElideRight, Qt::AlignRight});
        right -= m_metrics.dateWidth + kRowSpacing;
    }

    const QString badge = kept ? qs(L10n::t("保留")) : QString();
    const QSizeF badgeSize = kept ? CapsuleLabel::sizeFor(badge, m_metrics.badge, keptLook()) : QSizeF();
    const double badgeRoom = kept ? badgeSize.width() + kRowSpacing : 0;

    const QString name = oneLine(node.name);
    const QString folder = folderLine(node, path);
    // The room left for the name and folder after the date and the badge, never negative.
    const double room = std::max(0.0, right - badgeRoom - x);
    // No line is wider than the row, so a name or a folder is measured only that far: a folder
    // thousands of levels deep would take a while on every paint.
    const double nameWidth = std::min(widthUpTo(QFontMetricsF(m_metrics.name), name, room + 1) + 1, room);
    const double folderWidth = std::min(widthUpTo(QFontMetricsF(m_metrics.folder), folder, room + 1) + 1, room);
    // The name and folder lines, with 1 between them, are centred in the row's first lines.
    const double top = inner.center().y() - (m_metrics.nameLine + 1 + m_metrics.folderLine) / 2;
    f.texts.push_back(
        {QRectF(x, top, nameWidth, m_metrics.nameLine), m_metrics.name, Theme::label(), name, Qt::ElideMiddle});
    f.texts.push_back({QRectF(x, top + m_metrics.nameLine + 1, folderWidth, m_metrics.folderLine), m_metrics.folder,
                       Theme::tertiary(), folder, Qt::ElideMiddle});
    if (!refusal.empty()) {
        // Read whole, in as many lines as it takes below the folder, under the date too.
        const double below = top + m_metrics.nameLine + 1 + m_metrics.folderLine + 2;
        // A height of 0 is given here: the wrapped text works out its own height from the width,
        // which rowHeights reads to size the row.
        f.why = WrappedText{QRectF(x, below, std::max(0.0, row.right() - kRowPadX - x), 0), m_metrics.date,
                            Theme::secondary(), oneLine(refusal)};
    }
    if (kept) {
        f.badge = badge;
        // Between the two lines, after the wider of them.
        f.badgeBox = QRectF(
            QPointF(x + std::max(nameWidth, folderWidth) + kRowSpacing, inner.center().y() - badgeSize.height() / 2),
            badgeSize);
    }
    return f;
}

void DuplicateGroupCard::paintFile(QPainter& painter, const QRectF& row, const FileNode& node, const std::string& path,
                                   bool ticked, bool kept, const std::string& refusal) const {
    // A ticked row is tinted with the accent colour at 5% opacity before anything is drawn on it.
    if (ticked) {
        painter.fillRect(row, Theme::withOpacity(Theme::accent(), 0.05));
    }
    const QRectF anchor(row.topLeft(), QSizeF(row.width(), m_metrics.row));
    const QRectF inner = anchor.adjusted(kRowPadX, kRowPadY, -kRowPadX, -kRowPadY);
    const double tick = m_metrics.tickSize;
    // A file the deletion would refuse cannot be ticked: its box is disabled, and the row says why.
    ControlStyle::paintTickBox(painter, tickBox(anchor, tick), ticked, refusal.empty());
    FileIconView::paint(painter,
                        QRectF(inner.left() + tick + kRowSpacing, inner.center().y() - kIcon / 2, kIcon, kIcon), node);

    const FileTexts f = fileTexts(row, node, path, kept, refusal);
    for (const BoxedText& text : f.texts) {
        text.paint(painter);
    }
    if (f.why) {
        f.why->paint(painter);
    }
    if (kept) {
        CapsuleLabel::paint(painter, f.badgeBox, f.badge, m_metrics.badge, keptLook());
    }
}

bool DuplicateGroupCard::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    // Only presses, releases and double clicks are handled here; other events go to the base
    // class.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const ListedDuplicateGroup* clicked = groupOf(index);
    if (mouse->button() != Qt::LeftButton || !clicked) {
        // Any button other than the left one, or a row with no group, is passed on untouched.
        return false;
    }
    const ListedDuplicateGroup& group = *clicked;
    const QRectF card = cardRect(option.rect, index.row(), model->rowCount());
    const auto file = tickAt(card, group, mouse->position());
    if (!file) {
        // A click outside every tick box is left to the view.
        return false;
    }
    if (type == QEvent::MouseButtonRelease && m_onToggle) {
        // Copied: the toggle may change the groups the reference points into.
        const std::string path = group.paths[*file];
        m_onToggle(path);
    }
    // A press or double click on a box is consumed without toggling, so only the release toggles
    // and the view does not act on it.
    return true;
}

bool DuplicateGroupCard::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    // The header is checked first, then only the row under the pointer: its one-line texts, then
    // its wrapped reason.
    const ListedDuplicateGroup* group = groupOf(index);
    if (group != nullptr && event->type() == QEvent::ToolTip) {
        const QRectF card = cardRect(option.rect, index.row(), index.model()->rowCount());
        const PathSet& selected = groupsOf(index)->tickedPaths();
        if (showWholeTextAt(view->viewport(), event,
                            headerTexts(card, *group, groupsOf(index)->keepStrategy(), selected))) {
            return true;
        }
        const std::optional<std::string> kept = DuplicateKeepRules::keepPath(*group, selected);
        const std::vector<double> rows = rowHeights(card.width(), *group);
        for (std::size_t i = 0; i < group->group.files.size() && i < group->paths.size(); ++i) {
            const QRectF row = rowRect(card, rows, i);
            if (!group->group.files[i] || !row.contains(event->pos())) {
                continue;
            }
            const std::string& path = group->paths[i];
            // The kept state is passed as paint passes it, since the badge narrows the room and
            // with it the widths being tested.
            const FileTexts f =
                fileTexts(row, *group->group.files[i], path, kept && *kept == path, refusalOf(*group, i));
            if (showWholeTextAt(view->viewport(), event, f.texts) ||
                (f.why && showWholeTextAt(view->viewport(), event, *f.why))) {
                return true;
            }
        }
    }
    // Anything the card does not claim gets the base class's tooltip handling.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace qnt
