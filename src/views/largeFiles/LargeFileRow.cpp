#include "views/largeFiles/LargeFileRow.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "views/controls/BoxedText.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/FileIconView.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/Widgets.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/style/AppFont.h"
#include "views/style/ControlStyle.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qnt {

namespace {

constexpr double kPadX = 16;
constexpr double kPadY = 7;
constexpr double kSpacing = 10;
constexpr double kIcon = 28;
constexpr double kTrailingFrame = 86;
constexpr double kMenuWidth = 22;
constexpr double kMinGap = 8;

using Weight = AppFont::Weight;
using Design = AppFont::Design;

QFont nameFont() {
    return AppFont::make(11.5, Weight::medium);
}
QFont folderFont() {
    return AppFont::make(9.5, Weight::regular, Design::monospaced);
}
QFont tagFont() {
    return AppFont::make(8.5, Weight::medium);
}
QFont dateFont() {
    return AppFont::make(9.5);
}
QFont sizeFont() {
    return AppFont::make(11, Weight::semibold, Design::rounded);
}

// The side of a symbol's square at a design size.
double symbolSide(double size) {
    return QFontMetricsF(Symbols::font(size)).height();
}

QString badgeText(SafetyLevel level) {
    return translated(RiskBadge::labelKey(level, true));
}

double tagRowHeight() {
    return std::max(
        {QFontMetricsF(tagFont()).height(), CapsuleLabel::sizeFor("A", RiskBadge::font()).height(), symbolSide(9)});
}

const LargeFilesModel* modelOf(const QModelIndex& index) {
    return qobject_cast<const LargeFilesModel*>(index.model());
}

// The row's texts that can be shortened, as the row draws them. Why the deletion would refuse the
// file is not among them: it is read whole (refusalText).
std::vector<BoxedText> boxedTexts(const LargeFileList::Entry& entry, const LargeFileRow::Explanation& explanation,
                                  const LargeFileRow::Geometry& g) {
    const FileNode& node = *entry.node;
    std::vector<BoxedText> texts{
        {g.name, nameFont(), Theme::label(), oneLine(node.name), Qt::ElideMiddle, Qt::AlignLeft},
        {g.folder, folderFont(), Theme::tertiary(), LargeFileRow::folderLine(entry), Qt::ElideMiddle, Qt::AlignLeft},
    };
    if (!explanation.refused) {
        texts.push_back({g.tag, tagFont(), explanation.ownerName ? Theme::accent() : Theme::tertiary(),
                         qs(explanation.tag), Qt::ElideRight, Qt::AlignLeft});
    }
    if (node.modifiedAt) {
        texts.push_back({g.date, dateFont(), Theme::tertiary(), qs(formattedDate(*node.modifiedAt)), Qt::ElideRight,
                         Qt::AlignRight});
    }
    return texts;
}

// Why the deletion would refuse the file, in the lines its box needs.
WrappedText refusalText(const LargeFileRow::Explanation& explanation, const QRectF& box) {
    return {box, tagFont(), Theme::secondary(), qs(explanation.tag)};
}

} // namespace

LargeFileRow::LargeFileRow(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state),
      m_oneLineText(QFontMetricsF(nameFont()).height() + 2 + nameLineHeight(folderFont()) + 2 + tagRowHeight()) {}

LargeFileRow::Explanation LargeFileRow::explain(const AppState& state, const FileNode& node, const std::string& path) {
    Explanation e;
    if (const InstalledApp* owner = state.appOwningPath(path)) {
        e.ownerName = owner->name;
        e.safety = SafetyLevel::caution;
        e.tag = L10n::format("来自 %@", {oneLineText(owner->name)});
        e.purpose = L10n::format("这是 %@ 应用包内部的资源/框架文件。直接删除可能破坏应用，建议通过“应用清理”卸载。",
                                 {oneLineText(owner->name)});
        e.impact = L10n::t("可能破坏该 App 的启动或功能；建议在应用清理中卸载整个 App，而不是单独删除内部文件。");
        return e;
    }
    const DirectoryInfo info = DirectoryKnowledge::localized(
        DirectoryKnowledge::describe(path, node.name, node.isDirectory, std::nullopt, node.fileCount, node.size));
    e.safety = info.safety;
    e.tag = NodeCategories::title(info.category);
    e.purpose = info.summary;
    e.impact = info.impact;
    return e;
}

LargeFileRow::Explanation LargeFileRow::explain(const AppState& state, const LargeFileList::Entry& entry) {
    Explanation e = explain(state, *entry.node, LargeFileList::currentPath(entry));
    if (!entry.refusal.empty()) {
        e.tag = entry.refusal;
        e.impact = entry.refusal;
        e.refused = true;
    }
    return e;
}

QString LargeFileRow::folderLine(const LargeFileList::Entry& entry) {
    if (entry.node->parent.expired()) {
        return QStringLiteral("—");
    }
    return oneLine(PathUtils::deletingLastComponent(entry.path));
}

LargeFileRow::Geometry LargeFileRow::layout(const QRectF& row, const FileNode& node, const Explanation& explanation) {
    Geometry g;
    g.background = row.adjusted(6, 0, -6, 0);
    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);

    // Across: the tick box and the icon, then the texts, then the date, the size and the actions
    // button at the trailing edge.
    const double tickSide = symbolSide(13);
    const double iconLeft = inner.left() + tickSide + kSpacing;
    const double menuLeft = inner.right() - kMenuWidth;
    // The date's and the size's frames grow with the text they hold.
    const double trailingFrame = AppFont::scaledSize(kTrailingFrame);
    const double sizeLeft = menuLeft - kSpacing - trailingFrame;
    const double dateLeft = sizeLeft - kSpacing - trailingFrame;
    const double textLeft = iconLeft + kIcon + kSpacing;
    const double textRight =
        std::max(textLeft, (node.modifiedAt ? dateLeft : sizeLeft) - kSpacing - kMinGap - kSpacing);

    const QSizeF badge = CapsuleLabel::sizeFor(badgeText(explanation.safety), RiskBadge::font());
    const double infoSide = symbolSide(9);
    // Why the deletion would refuse the file is read whole: its lines run on below the date and the
    // size up to the actions button, and the row grows to hold as many as it needs; the badge
    // stands after the first.
    const double tagEnd = explanation.refused ? std::max(textRight, sizeLeft + trailingFrame) : textRight;
    const double tagRoom = std::max(0.0, tagEnd - textLeft - 5 - badge.width() - 5 - infoSide);
    const QFontMetricsF tagMetrics(tagFont());
    const double rowHeight = tagRowHeight();
    double tagWidth = std::min(tagMetrics.horizontalAdvance(qs(explanation.tag)) + 1, tagRoom);
    double tagInset = 0;
    double tagHeight = rowHeight;
    if (explanation.refused) {
        const QStringList lines = refusalText(explanation, QRectF(0, 0, tagRoom, 0)).lines();
        tagWidth = lines.size() == 1 ? std::min(tagMetrics.horizontalAdvance(lines.front()) + 1, tagRoom) : tagRoom;
        // The first line stands where a one-line tag would, beside the badge.
        tagInset = std::max(0.0, (rowHeight - tagMetrics.height()) / 2);
        tagHeight = linesHeight(tagMetrics, lines.size());
    }

    // Down: the texts in the middle of the row; the rest at the middle of where they would be with
    // a tag of one line, beside the folder's line, whatever lines the tag takes below.
    const double nameHeight = QFontMetricsF(nameFont()).height();
    const double folderHeight = nameLineHeight(folderFont());
    const double oneLineText = nameHeight + 2 + folderHeight + 2 + rowHeight;
    g.textHeight = oneLineText - rowHeight + std::max(rowHeight, tagInset + tagHeight);
    double y = inner.center().y() - g.textHeight / 2;
    const double cy = y + oneLineText / 2;
    const auto centered = [cy](double left, double width, double height) {
        return QRectF(left, cy - height / 2, width, height);
    };
    g.tick = centered(inner.left(), tickSide, tickSide);
    g.icon = centered(iconLeft, kIcon, kIcon);
    g.menu = centered(menuLeft, kMenuWidth, kMenuWidth);
    g.size = centered(sizeLeft, trailingFrame, QFontMetricsF(sizeFont()).height());
    if (node.modifiedAt) {
        g.date = centered(dateLeft, trailingFrame, QFontMetricsF(dateFont()).height());
    }
    g.name = QRectF(textLeft, y, textRight - textLeft, nameHeight);
    y += nameHeight + 2;
    g.folder = QRectF(textLeft, y, textRight - textLeft, folderHeight);
    y += folderHeight + 2;
    g.tag = QRectF(textLeft, y + tagInset, tagWidth, tagHeight);
    g.badge = QPointF(textLeft + tagWidth + 5, y + (rowHeight - badge.height()) / 2);
    g.info = QRectF(g.badge.x() + badge.width() + 5, y + (rowHeight - infoSide) / 2, infoSide, infoSide);
    return g;
}

QSize LargeFileRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    double text = m_oneLineText;
    const LargeFilesModel* model = modelOf(index);
    // Only a row that says why the deletion would refuse its file may need more lines, at the width
    // the list gives it: its viewport's (the option's is the list's own, scroll bar included).
    if (model && index.row() < model->rowCount() && !model->entryAt(index.row()).refusal.empty()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const double width = view ? view->viewport()->width() : option.rect.width();
        const LargeFileList::Entry& entry = model->entryAt(index.row());
        text = layout(QRectF(0, 0, width, 0), *entry.node, explain(m_state, entry)).textHeight;
    }
    // The column of rows leaves one point between rows; it is part of each row. No width: the list
    // makes each row as wide as its viewport, and a row as wide as the list would take clicks and
    // hovers beside where it is drawn.
    return QSize(0, int(std::ceil(2 * kPadY + std::max(kIcon, text) + 1)));
}

void LargeFileRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const LargeFilesModel* model = modelOf(index);
    if (!model || index.row() >= model->rowCount()) {
        return;
    }
    const LargeFileList::Entry& entry = model->entryAt(index.row());
    const FileNode& node = *entry.node;
    const Explanation explanation = explain(m_state, entry);
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -1);
    const Geometry g = layout(row, node, explanation);
    const bool ticked = index.data(LargeFilesModel::TickedRole).toBool();

    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (ticked) {
        Painting::fillRounded(p, g.background, 7, Theme::withOpacity(Theme::accent(), 0.1));
    } else if (option.state & QStyle::State_MouseOver) {
        Painting::fillRounded(p, g.background, 7, Theme::withOpacity(Theme::label(), 0.04));
    }

    // A file the deletion would refuse cannot be ticked; its tag says why.
    ControlStyle::paintTickBox(p, g.tick, ticked, !explanation.refused);
    FileIconView::paint(p, g.icon, node);

    for (const BoxedText& text : boxedTexts(entry, explanation, g)) {
        text.paint(p);
    }
    if (explanation.refused) {
        refusalText(explanation, g.tag).paint(p);
    }
    RiskBadge::paint(p, g.badge, explanation.safety, true);
    Symbols::paint(p, g.info, "info.circle", Theme::tertiary(), 9);

    p.setFont(sizeFont());
    p.setPen(Theme::label());
    p.drawText(g.size, Qt::AlignRight | Qt::AlignVCenter, qs(formattedBytesShort(node.size)));
    Symbols::paint(p, g.menu, "ellipsis.circle", Theme::tertiary(), 13);
    p.restore();
}

std::optional<LargeFileRow::Geometry> LargeFileRow::geometryAt(const QStyleOptionViewItem& option,
                                                               const QModelIndex& index) const {
    const LargeFilesModel* model = modelOf(index);
    if (!model || !index.isValid() || index.row() >= model->rowCount()) {
        return std::nullopt;
    }
    const LargeFileList::Entry& entry = model->entryAt(index.row());
    return layout(QRectF(option.rect).adjusted(0, 0, 0, -1), *entry.node, explain(m_state, entry));
}

bool LargeFileRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const auto g = geometryAt(option, index);
    if (!g) {
        return false;
    }
    const QPointF at = mouse->position();
    if (g->tick.adjusted(-3, -3, 3, 3).contains(at)) {
        emit toggleClicked(index);
        return true;
    }
    if (g->info.adjusted(-3, -3, 3, 3).contains(at)) {
        emit infoClicked(index, g->info.toAlignedRect());
        return true;
    }
    if (g->menu.contains(at)) {
        emit menuClicked(index, g->menu.toAlignedRect());
        return true;
    }
    return false;
}

bool LargeFileRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    const auto g = geometryAt(option, index);
    const LargeFilesModel* model = modelOf(index);
    if (g && model && g->tick.adjusted(-3, -3, 3, 3).contains(event->pos())) {
        const bool ticked = index.data(LargeFilesModel::TickedRole).toBool();
        const std::string& refusal = model->entryAt(index.row()).refusal;
        const QString tip = !refusal.empty() ? oneLine(refusal)
                            : ticked         ? qs(L10n::t("取消选择"))
                                             : qs(L10n::t("选择"));
        return Widgets::showWholeText(view->viewport(), event, tip, g->tick.adjusted(-3, -3, 3, 3).toAlignedRect());
    }
    if (g && model) {
        const LargeFileList::Entry& entry = model->entryAt(index.row());
        const Explanation explanation = explain(m_state, entry);
        if (showWholeTextAt(view->viewport(), event, boxedTexts(entry, explanation, *g)) ||
            (explanation.refused && showWholeTextAt(view->viewport(), event, refusalText(explanation, g->tag)))) {
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

namespace {

void fillMenu(QMenu& menu, bool withLocate, bool permanentEnabled, const LargeFileRow::Actions& actions) {
    auto add = [&menu](const std::string& text, const std::function<void()>& action, bool enabled = true) {
        QAction* item = menu.addAction(qs(text));
        item->setEnabled(enabled);
        QObject::connect(item, &QAction::triggered, &menu, action);
    };
    add(L10n::t("在 Finder 中显示"), actions.onReveal);
    if (withLocate) {
        add(L10n::t("在空间分析中定位"), actions.onLocate);
    }
    add(L10n::t("复制路径"), actions.onCopy);
    menu.addSeparator();
    if (!actions.refusal.empty()) {
        // Nothing to delete: the deletion would refuse the file, and the menu says why.
        QAction* why = menu.addAction(Symbols::icon("lock.fill", 10, Theme::secondary()), oneLine(actions.refusal));
        why->setEnabled(false);
        return;
    }
    add(L10n::t("移到废纸篓…"), actions.onTrash, !actions.deleting);
    if (permanentEnabled) {
        add(L10n::t("永久删除…"), actions.onPermanent, !actions.deleting);
    }
}

} // namespace

void LargeFileRow::fillActionsMenu(QMenu& menu, bool permanentEnabled, const Actions& actions) {
    fillMenu(menu, true, permanentEnabled, actions);
}

void LargeFileRow::fillContextMenu(QMenu& menu, bool permanentEnabled, const Actions& actions) {
    fillMenu(menu, false, permanentEnabled, actions);
}

} // namespace qnt
