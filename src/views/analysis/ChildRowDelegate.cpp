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

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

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
QFont summaryTitleFont() {
    return AppFont::make(10.5, AppFont::Weight::medium);
}
QFont summaryNoteFont() {
    return AppFont::make(9);
}
QFont summaryBytesFont() {
    return AppFont::make(10, AppFont::Weight::medium, AppFont::Design::rounded);
}

// A row with one line of counts under the name; a row's first lines stand where they do in it.
double oneLineRow() {
    const double text = QFontMetricsF(nameFont()).height() + 2 + QFontMetricsF(subtitleFont()).height();
    return 2 * kPadY + std::max(kIcon, text);
}

// The share's column, as wide as its widest text, so that the counts beside it have the same room
// on every row, which the row's height is measured at.
double shareColumn() {
    return QFontMetricsF(shareFont()).horizontalAdvance(QStringLiteral("100%")) + 1;
}

// The room of the counts under a name in a row width wide, beside the share's column.
double countsRoom(double width, double shareColumn) {
    return std::max(0.0, width - 2 * kPadX - kIcon - kSpacing - shareColumn - 6);
}

// The width the list gives its rows: its viewport's (the option's is the list's own, scroll bar
// included).
double rowWidth(const QStyleOptionViewItem& option) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view ? view->viewport()->width() : option.rect.width();
}

// lines as a row with room for capacity of them draws them: the last that shows ends in an ellipsis
// where more follow (only while a list has not yet laid its rows out again for a new width).
QStringList withinLines(QStringList lines, qsizetype capacity, const QFontMetricsF& metrics, double width) {
    if (lines.size() <= capacity) {
        return lines;
    }
    const QString rest = lines.mid(capacity - 1).join(QString());
    lines = lines.mid(0, capacity - 1);
    lines << elided(metrics, rest, Qt::ElideRight, width);
    return lines;
}

// The small files' row: its title and note in the lines they take beside the bytes, in a row width
// wide.
struct Summary {
    QString bytes;
    double bytesWidth = 0;
    double textWidth = 0;
    QStringList title;
    QStringList note;
    [[nodiscard]] double textHeight() const {
        return linesHeight(QFontMetricsF(summaryTitleFont()), title.size()) + 2 +
               linesHeight(QFontMetricsF(summaryNoteFont()), note.size());
    }
};

Summary summaryOf(const FileNode& directory, double width) {
    Summary s;
    s.bytes = qs(formattedBytesShort(directory.smallFileBytes));
    s.bytesWidth = QFontMetricsF(summaryBytesFont()).horizontalAdvance(s.bytes) + 1;
    s.textWidth = std::max(1.0, width - 2 * kPadX - kIcon - kSpacing - s.bytesWidth - 6);
    s.title = wrappedLines(summaryTitleFont(), ChildrenModel::smallFilesTitle(directory), s.textWidth);
    s.note = wrappedLines(summaryNoteFont(), qs(L10n::t("小于显示阈值，已合并计入目录总量")), s.textWidth);
    return s;
}

} // namespace

ChildRowDelegate::ChildRowDelegate(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_countLines(subtitleFont()), m_oneLineRow(oneLineRow()),
      m_shareColumn(shareColumn()), m_countsLineSpacing(QFontMetricsF(subtitleFont()).lineSpacing()) {}

QSize ChildRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    double height = m_oneLineRow;
    if (const auto* model = qobject_cast<const ChildrenModel*>(index.model())) {
        const double width = rowWidth(option);
        if (const FileNode::Ptr node = model->nodeAt(index.row())) {
            height += double(m_countLines.of(*node, countsRoom(width, m_shareColumn)) - 1) * m_countsLineSpacing;
        } else if (model->directory()) {
            height = std::max(height, 2 * kPadY + summaryOf(*model->directory(), width).textHeight());
        }
    }
    // One point of spacing between rows is part of each row.
    return QSize(option.rect.width(), int(std::ceil(height + 1)));
}

bool ChildRowDelegate::rowsOfOneLine(const ChildrenModel& model, double width) const {
    // The rows are the folder's children in some order: sorting them again changes nothing here,
    // and a deletion changes their number or the folder's size.
    const FileNode* directory = model.directory().get();
    const Looked looked{directory, directory ? directory->children.size() : 0, directory ? directory->size : 0};
    if (!m_looked || !(*m_looked == looked)) {
        m_mostCounts = 0;
        for (const FileNode::Ptr& child : directory ? directory->children : std::vector<FileNode::Ptr>{}) {
            m_mostCounts = std::max(m_mostCounts, m_countLines.most(*child));
        }
        m_looked = looked;
    }
    const bool summaryFits = !model.directory() || model.rowCount() == 0 || model.nodeAt(model.rowCount() - 1) ||
                             2 * kPadY + summaryOf(*model.directory(), width).textHeight() <= m_oneLineRow;
    return m_mostCounts <= countsRoom(width, m_shareColumn) && summaryFits;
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

    // The icon, the name, the size and the share stand where they do in a row of one line of
    // counts; further lines of counts follow below.
    const QRectF inner =
        QRectF(row.topLeft(), QSizeF(row.width(), oneLineRow())).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    FileIconView::paint(painter, QRectF(inner.left(), inner.center().y() - kIcon / 2, kIcon, kIcon), node);

    const QFontMetricsF sizeMetrics(sizeFont());
    const QFontMetricsF shareMetrics(shareFont());
    const QString sizeText = qs(node.sizeText());
    const QString shareText = QString::asprintf("%.0f%%", share * 100);
    const double sizeWidth = sizeMetrics.horizontalAdvance(sizeText) + 1;
    const double trailing = std::max(sizeWidth, shareColumn());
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

    // The name has the room the size in words ("至少 105.3 GB") leaves; the counts under it, the
    // program's own words, the room the share leaves, in as many lines as they need.
    const double textLeft = inner.left() + kIcon + kSpacing;
    const double textWidth = std::max(0.0, inner.right() - sizeWidth - 6 - textLeft);
    const double countsWidth = countsRoom(row.width(), shareColumn());
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF subMetrics(subtitleFont());
    const double top = inner.center().y() - (nameMetrics.height() + 2 + subMetrics.height()) / 2;
    painter.setFont(nameFont());
    painter.setPen(Theme::label());
    drawTextLine(painter, QRectF(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 elided(nameMetrics, oneLine(node.displayName()), Qt::ElideMiddle, textWidth));
    painter.setFont(subtitleFont());
    painter.setPen(Theme::tertiary());
    const QString counts = ChildrenModel::subtitle(node);
    const qsizetype capacity =
        1 + qsizetype(std::max(0.0, std::floor((row.height() - oneLineRow() + 0.5) / subMetrics.lineSpacing())));
    const QStringList lines = withinLines(subMetrics.horizontalAdvance(counts) <= countsWidth
                                              ? QStringList{counts}
                                              : wrappedLines(subtitleFont(), counts, std::max(1.0, countsWidth)),
                                          capacity, subMetrics, countsWidth);
    double lineTop = top + nameMetrics.height() + 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(textLeft, lineTop, countsWidth, subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        lineTop += subMetrics.lineSpacing();
    }
}

void ChildRowDelegate::paintSummary(QPainter& painter, const QRectF& row, const FileNode& directory) const {
    const QRectF anchor =
        QRectF(row.topLeft(), QSizeF(row.width(), oneLineRow())).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QRectF iconRect(anchor.left(), anchor.center().y() - kIcon / 2, kIcon, kIcon);
    Painting::fillRounded(painter, iconRect, 7, Theme::withOpacity(Theme::label(), 0.04));
    Symbols::paint(painter, iconRect, "ellipsis", Theme::tertiary(), 11);

    const Summary summary = summaryOf(directory, row.width());
    const QRectF inner = row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    painter.setFont(summaryBytesFont());
    painter.setPen(Theme::secondary());
    painter.drawText(QRectF(inner.right() - summary.bytesWidth, anchor.top(), summary.bytesWidth, anchor.height()),
                     Qt::AlignRight | Qt::AlignVCenter, summary.bytes);

    // The title and the note are the program's own words: each wraps at its words.
    const QFontMetricsF titleMetrics(summaryTitleFont());
    const QFontMetricsF noteMetrics(summaryNoteFont());
    const double left = iconRect.right() + kSpacing;
    double top = inner.center().y() - summary.textHeight() / 2;
    for (const auto& [lines, font, color] : {std::tuple{summary.title, summaryTitleFont(), Theme::secondary()},
                                             std::tuple{summary.note, summaryNoteFont(), Theme::tertiary()}}) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(color);
        for (const QString& line : lines) {
            painter.drawText(QRectF(left, top, summary.textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            top += metrics.lineSpacing();
        }
        top += 2 - metrics.lineSpacing() + metrics.height();
    }
}

bool ChildRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    return Widgets::showItemToolTip(event, view, option, index) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace qnt
