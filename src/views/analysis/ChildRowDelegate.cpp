#include "views/analysis/ChildRowDelegate.h"

#include "app/AppEnvironment.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/analysis/ChildrenModel.h"
#include "views/controls/FileIconView.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/EmojiText.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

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
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -1);
    if (const FileNode::Ptr node = model->nodeAt(index.row())) {
        const bool hovering = !AppEnvironment::isSnapshot() && (option.state & QStyle::State_MouseOver);
        paintChild(*painter, row, *node, model->directory().get(), m_state.selectedNode() == node, hovering);
    } else if (model->directory()) {
        paintSummary(*painter, row, *model->directory());
    }
    painter->restore();
}

void ChildRowDelegate::paintChild(QPainter& painter, const QRectF& row, const FileNode& node, const FileNode* parent,
                                  bool selected, bool hovering) const {
    const double share = ChildrenModel::share(node, parent);
    if (share > 0) {
        painter.fillRect(QRectF(row.left(), row.top(), share * row.width(), row.height()),
                         Theme::withOpacity(Theme::accent(), selected ? 0.16 : 0.055));
    }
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
    const QString sizeText = qs(node.sizeText());
    const QString shareText = QString::asprintf("%.0f%%", share * 100);
    const double sizeWidth = sizeMetrics.horizontalAdvance(sizeText) + 1;
    const double shareWidth = shareMetrics.horizontalAdvance(shareText) + 1;
    const double trailing = std::max(sizeWidth, shareWidth);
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

    // Each line of text reaches the trailing text beside it: the counts under the name, the
    // program's own words, have the room the share leaves, which a size in words ("至少 105.3 GB")
    // beside the name would otherwise take from them too.
    const double textLeft = inner.left() + kIcon + kSpacing;
    const double textWidth = std::max(0.0, inner.right() - sizeWidth - 6 - textLeft);
    const double subtitleWidth = std::max(0.0, inner.right() - shareWidth - 6 - textLeft);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF subMetrics(subtitleFont());
    const double textHeight = nameMetrics.height() + 2 + subMetrics.height();
    const double top = inner.center().y() - textHeight / 2;
    painter.setFont(nameFont());
    painter.setPen(Theme::label());
    drawTextLine(painter, QRectF(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 elided(nameMetrics, oneLine(node.displayName()), Qt::ElideMiddle, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(textLeft, top + nameMetrics.height() + 2, subtitleWidth, subMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     elided(subMetrics, ChildrenModel::subtitle(node), Qt::ElideRight, subtitleWidth));
}

void ChildRowDelegate::paintSummary(QPainter& painter, const QRectF& row, const FileNode& directory) const {
    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QRectF iconRect(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon);
    Painting::fillRounded(painter, iconRect, 7, Theme::withOpacity(Theme::label(), 0.04));
    Symbols::paint(painter, iconRect, "ellipsis", Theme::tertiary(), 11);

    const QFont bytesFont = AppFont::make(10, AppFont::Weight::medium, AppFont::Design::rounded);
    const QString bytes = qs(formattedBytesShort(directory.smallFileBytes));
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
    painter.drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(titleMetrics, ChildrenModel::smallFilesTitle(directory), Qt::ElideRight, width));
    painter.setFont(noteFont);
    painter.setPen(Theme::tertiary());
    painter.drawText(QRectF(left, top + titleMetrics.height() + 2, width, noteMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     elided(noteMetrics, qs(L10n::t("小于显示阈值，已合并计入目录总量")), Qt::ElideRight, width));
}

bool ChildRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    return Widgets::showItemToolTip(event, view, option, index) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace qnt
