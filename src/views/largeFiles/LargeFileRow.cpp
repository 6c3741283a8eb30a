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

// The row's texts that can be shortened, as the row draws them.
std::vector<BoxedText> boxedTexts(const LargeFileList::Entry& entry, const LargeFileRow::Explanation& explanation,
                                  const LargeFileRow::Geometry& g) {
    const FileNode& node = *entry.node;
    std::vector<BoxedText> texts{
        {g.name, nameFont(), Theme::label(), oneLine(node.name), Qt::ElideMiddle, Qt::AlignLeft},
        {g.folder, folderFont(), Theme::tertiary(), LargeFileRow::folderLine(entry), Qt::ElideMiddle, Qt::AlignLeft},
        {g.tag, tagFont(),
         explanation.refused     ? Theme::secondary()
         : explanation.ownerName ? Theme::accent()
                                 : Theme::tertiary(),
         qs(explanation.tag), Qt::ElideRight, Qt::AlignLeft, explanation.refused},
    };
    if (node.modifiedAt) {
        texts.push_back({g.date, dateFont(), Theme::tertiary(), qs(formattedDate(*node.modifiedAt)), Qt::ElideRight,
                         Qt::AlignRight});
    }
    return texts;
}

} // namespace

LargeFileRow::LargeFileRow(AppState& state, QObject* parent) : QStyledItemDelegate(parent), m_state(state) {}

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
    const double cy = inner.center().y();
    auto centered = [cy](double left, double width, double height) {
        return QRectF(left, cy - height / 2, width, height);
    };

    const double tickSide = symbolSide(13);
    g.tick = centered(inner.left(), tickSide, tickSide);
    g.icon = centered(g.tick.right() + kSpacing, kIcon, kIcon);

    double right = inner.right();
    g.menu = centered(right - kMenuWidth, kMenuWidth, kMenuWidth);
    right = g.menu.left() - kSpacing;
    const double sizeHeight = QFontMetricsF(sizeFont()).height();
    // The date's and the size's frames grow with the text they hold.
    const double trailingFrame = AppFont::scaledSize(kTrailingFrame);
    g.size = centered(right - trailingFrame, trailingFrame, sizeHeight);
    right = g.size.left() - kSpacing;
    if (node.modifiedAt) {
        g.date = centered(right - trailingFrame, trailingFrame, QFontMetricsF(dateFont()).height());
        right = g.date.left() - kSpacing;
    }

    const double textLeft = g.icon.right() + kSpacing;
    const double textRight = std::max(textLeft, right - kMinGap - kSpacing);
    const double nameHeight = QFontMetricsF(nameFont()).height();
    const double folderHeight = nameLineHeight(folderFont());
    const double rowHeight = tagRowHeight();
    double y = cy - (nameHeight + 2 + folderHeight + 2 + rowHeight) / 2;
    g.name = QRectF(textLeft, y, textRight - textLeft, nameHeight);
    y += nameHeight + 2;
    g.folder = QRectF(textLeft, y, textRight - textLeft, folderHeight);
    y += folderHeight + 2;

    const QSizeF badge = CapsuleLabel::sizeFor(badgeText(explanation.safety), RiskBadge::font());
    const double infoSide = symbolSide(9);
    // Why the deletion would refuse the file is read whole: its line runs on below the date and the
    // size, which stand at the row's middle, up to the actions button.
    const double tagEnd = explanation.refused ? std::max(textRight, g.size.right()) : textRight;
    const double tagRoom = std::max(0.0, tagEnd - textLeft - 5 - badge.width() - 5 - infoSide);
    const double tagWidth = std::min(QFontMetricsF(tagFont()).horizontalAdvance(qs(explanation.tag)) + 1, tagRoom);
    g.tag = QRectF(textLeft, y, tagWidth, rowHeight);
    g.badge = QPointF(g.tag.right() + 5, y + (rowHeight - badge.height()) / 2);
    g.info = QRectF(g.badge.x() + badge.width() + 5, y + (rowHeight - infoSide) / 2, infoSide, infoSide);
    return g;
}

QSize LargeFileRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const double text = QFontMetricsF(nameFont()).height() + 2 + nameLineHeight(folderFont()) + 2 + tagRowHeight();
    // The column of rows leaves one point between rows; it is part of each row. No width: the list
    // makes each row as wide as its viewport, whereas the option's is the list's own, scroll bar
    // included, and a row that wide would take clicks and hovers beside where it is drawn.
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
        if (showWholeTextAt(view->viewport(), event, boxedTexts(entry, explanation, *g))) {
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
