/*
 * Builds a modal sheet that lists the items to be deleted permanently, and calls the caller's
 * callback only after DELETE is typed and the danger button pressed. Each constructor first works
 * out the total line, either by summing item sizes or from a freed figure the caller gives. It
 * then hands everything to build, which lays out the header, a scrolling list drawn by ItemModel
 * and ItemDelegate, the total and hard-link note, the confirmation field and the buttons. The
 * confirm button starts disabled, and each text change re-enables it through confirmationHolds.
 */
#include "views/controls/PermanentDeleteSheet.h"

#include "l10n/Formatters.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/controls/WrappingLabel.h"
#include "views/style/AppFont.h"
#include "views/style/EmojiText.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qnt {

namespace {

// The delegate keeps the bottom 8 points of each row as the gap. That leaves a 36-point card, and
// its 5-point insets give 26 points for the name and path lines.
constexpr int kRowHeight = 44; // 5 + two lines + 5, plus the 8-point gap between rows

// Owns the items moved in from build. It gives each item's name as display text and its full path
// as the tooltip, both flattened by oneLine, and returns an empty variant for any row outside the
// vector.
class ItemModel : public QAbstractListModel {
public:
    explicit ItemModel(std::vector<PermanentDeleteItem> items, QObject* parent)
        : QAbstractListModel(parent), m_items(std::move(items)) {}
    // Only the invisible root has children, which keeps the model a flat list.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_items.size())) {
            return {};
        }
        const auto& item = m_items[size_t(index.row())];
        if (role == Qt::DisplayRole) {
            return oneLine(item.name);
        }
        if (role == Qt::ToolTipRole) {
            return oneLine(item.path);
        }
        return {};
    }
    // Expects row to lie within the items; the delegate passes only rows of the indexes it is
    // asked to paint.
    const PermanentDeleteItem& item(int row) const { return m_items[size_t(row)]; }

private:
    std::vector<PermanentDeleteItem> m_items;
};

class ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kRowHeight}; }
    // A tooltip is first offered through Widgets::showItemToolTip, and the default handling runs
    // only when that declines.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        return Widgets::showItemToolTip(event, view, option, index) ||
               QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The static cast holds because this delegate is installed only on the list whose model is
        // an ItemModel.
        const auto* model = static_cast<const ItemModel*>(index.model());
        const auto& item = model->item(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -8);
        Painting::fillRounded(*painter, row, 7, Theme::withOpacity(Theme::label(), 0.035));
        const QRectF content = row.adjusted(9, 5, -9, -5);
        Symbols::paint(*painter, QRectF(content.left(), content.top(), 16, content.height()), "doc.fill",
                       Theme::tertiary(), 9);

        // The size is laid out first, right-aligned, because the text column's width is whatever
        // room it leaves.
        const QFont sizeFont = AppFont::make(9.5);
        const QString sizeText = qs(figureText(formattedBytesShort(item.size), item.atLeast));
        const double sizeW = QFontMetricsF(sizeFont).horizontalAdvance(sizeText);
        painter->setFont(sizeFont);
        painter->setPen(Theme::secondary());
        painter->drawText(QRectF(content.right() - sizeW, content.top(), sizeW, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter, sizeText);

        const double textLeft = content.left() + 16 + 8;
        // The text width is what remains between the 16-point symbol plus its 8-point gap on the
        // left and the size text plus its 8-point gap on the right.
        const double textW = content.right() - sizeW - 8 - textLeft;
        const QFont nameFont = AppFont::make(10.5, AppFont::Weight::medium);
        const QFont pathFont = AppFont::make(8.5, AppFont::Weight::regular, AppFont::Design::monospaced);
        const QFontMetricsF nameM(nameFont);
        const QFontMetricsF pathM(pathFont);
        const double pathHeight = nameLineHeight(pathFont);
        // The name and path lines, with 1 point between them, are centred together on the
        // content's vertical middle.
        const double top = content.center().y() - (nameM.height() + 1 + pathHeight) / 2;
        painter->setFont(nameFont);
        painter->setPen(Theme::label());
        drawTextLine(*painter, QRectF(textLeft, top, textW, nameM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elided(nameM, oneLine(item.name), Qt::ElideRight, textW));
        painter->setFont(pathFont);
        painter->setPen(Theme::tertiary());
        // The path is elided in the middle so that both its start and its file name stay visible,
        // while the name is elided at its end.
        drawTextLine(*painter, QRectF(textLeft, top + nameM.height() + 1, textW, pathHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, elided(pathM, oneLine(item.path), Qt::ElideMiddle, textW));
        painter->restore();
    }
};

} // namespace

// Surrounding spaces and case are ignored: " delete " holds, while "DELET" and "DELETE!" do not.
bool PermanentDeleteSheet::confirmationHolds(const QString& typed) {
    return typed.trimmed().toUpper() == QStringLiteral("DELETE");
}

// Uses the sum of every item's size as the freed total; the other overload lets a caller pass a
// different figure.
QString PermanentDeleteSheet::totalLine(const std::vector<PermanentDeleteItem>& items) {
    std::int64_t total = 0;
    for (const auto& item : items) {
        total += item.size;
    }
    return totalLine(items, total);
}

QString PermanentDeleteSheet::totalLine(const std::vector<PermanentDeleteItem>& items, std::int64_t freed) {
    // If any item's size is only a lower bound, the total is shown as at least that figure.
    const bool atLeast = std::any_of(items.begin(), items.end(), [](const auto& item) { return item.atLeast; });
    return qs(
        L10n::format("共 %@ 项 · %@", {Count::plain(items.size()), figureText(formattedBytesShort(freed), atLeast)}));
}

QString PermanentDeleteSheet::keptNote(const std::vector<PermanentDeleteItem>& items) {
    std::int64_t kept = 0;
    for (const auto& item : items) {
        kept += item.keptByOtherNames;
    }
    // An empty result means there is no note, and build then adds no label for it.
    if (kept <= 0) {
        return {};
    }
    return qs(L10n::format("其中 %@ 的数据还有其他名称（硬链接）指向，删除后仍留在磁盘上，不会释放。",
                           {formattedBytesShort(kept)}));
}

// The total is computed before the call because build receives items by move.
PermanentDeleteSheet::PermanentDeleteSheet(QString title, std::vector<PermanentDeleteItem> items,
                                           std::function<void()> onConfirm, QWidget* parent)
    : QDialog(parent), m_onConfirm(std::move(onConfirm)) {
    const QString total = totalLine(items);
    build(title, std::move(items), total);
}

PermanentDeleteSheet::PermanentDeleteSheet(QString title, std::vector<PermanentDeleteItem> items, std::int64_t freed,
                                           std::function<void()> onConfirm, QWidget* parent)
    : QDialog(parent), m_onConfirm(std::move(onConfirm)) {
    const QString total = totalLine(items, freed);
    build(title, std::move(items), total);
}

void PermanentDeleteSheet::build(const QString& title, std::vector<PermanentDeleteItem> items, const QString& total) {
    const QString kept = keptNote(items);
    QVBoxLayout* column = Widgets::sheetColumn(this, QSize(560, 500), qs(L10n::t("永久删除")));
    // Where a language's warning is longer than the sheet is wide, it takes a second line.
    QLabel* warning =
        Widgets::label(qs(L10n::t("不会经过废纸篓，删除后无法恢复。")), AppFont::make(10.5), Theme::secondary(), this);
    warning->setWordWrap(true);
    column->addWidget(Widgets::sheetHeader(
        Widgets::label(Symbols::ligature("exclamationmark.octagon.fill"), Symbols::font(28), Theme::danger(), this),
        Widgets::label(qs(L10n::t("永久删除")), AppFont::make(16, AppFont::Weight::bold), Theme::label(), this),
        warning, this));
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    // Items: the heading and one row per item, scrolling together beyond 300 points, so that a
    // heading of many lines (a long path at a large text size) never crowds the rows out.
    QScrollArea* scroll = Widgets::clearVerticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("itemsArea"));
    scroll->setMaximumHeight(300);
    auto* listArea = new QWidget(scroll);
    listArea->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(listArea);
    listColumn->setContentsMargins(16, 16, 16, 8);
    listColumn->setSpacing(8);
    // A path or a name with no room to break in is broken where it must: the heading never runs
    // past the sheet's edge, nor pushes the rows' sizes past it.
    auto* heading = new WrappingLabel(title, listArea);
    heading->setFont(AppFont::make(11, AppFont::Weight::semibold));
    Widgets::setColor(heading, Theme::secondary());
    heading->setObjectName(QStringLiteral("heading"));
    listColumn->addWidget(heading);
    auto* list = new QListView(listArea);
    list->setFrameShape(QFrame::NoFrame);
    // As tall as its rows, so the area around it does the scrolling; only a list too long for
    // one widget scrolls by itself.
    constexpr std::int64_t tallest = QWIDGETSIZE_MAX - 4;
    // The row height is computed in 64 bits so that a huge item count cannot overflow int before
    // the cap: 3 items give 132 points.
    const std::int64_t rowsHeight = std::int64_t(items.size()) * kRowHeight;
    // The height is capped below QWIDGETSIZE_MAX so that setFixedHeight gets a value Qt accepts.
    // Only when the cap applies does the list turn on its own scroll bar.
    list->setFixedHeight(int(std::min(rowsHeight, tallest)) + 2 * list->frameWidth() + 2);
    list->setVerticalScrollBarPolicy(rowsHeight > tallest ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model is parented to the list and takes the items by move, so the vector is used up from
    // here on.
    list->setModel(new ItemModel(std::move(items), list));
    list->setItemDelegate(new ItemDelegate(list));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    // Every row reports the same size hint, so uniform sizes let the view skip measuring rows one
    // by one.
    list->setUniformItemSizes(true);
    list->viewport()->setAutoFillBackground(false);
    // A transparent background lets the scroll area behind the list show through around the row
    // cards.
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    listColumn->addWidget(list);
    listColumn->addStretch(1);
    scroll->setWidget(listArea);
    column->addWidget(scroll, 1);
    column->addWidget(Widgets::divider(Qt::Horizontal, this));

    // Confirmation area
    auto* confirmArea = new QWidget(this);
    auto* confirmColumn = new QVBoxLayout(confirmArea);
    confirmColumn->setContentsMargins(16, 16, 16, 16);
    confirmColumn->setSpacing(8);
    auto* totalRow = new QHBoxLayout();
    totalRow->addWidget(
        Widgets::label(total, AppFont::make(10.5, AppFont::Weight::semibold), Theme::label(), confirmArea));
    totalRow->addStretch(1);
    totalRow->addWidget(
        Widgets::label(qs(L10n::t("输入 DELETE 以确认")), AppFont::make(9.5), Theme::tertiary(), confirmArea));
    confirmColumn->addLayout(totalRow);
    // Asked to type DELETE over a total that frees nothing of what the rows showed elsewhere, the
    // user reads why here.
    if (!kept.isEmpty()) {
        QLabel* keptLabel = Widgets::label(kept, AppFont::make(10), Theme::warning(), confirmArea);
        keptLabel->setWordWrap(true);
        keptLabel->setObjectName(QStringLiteral("keptNote"));
        confirmColumn->addWidget(keptLabel);
    }

    m_field = new QLineEdit(confirmArea);
    m_field->setObjectName(QStringLiteral("confirmationField"));
    m_field->setPlaceholderText(QStringLiteral("DELETE"));
    m_field->setFont(AppFont::make(12, AppFont::Weight::regular, AppFont::Design::monospaced));
    m_field->setFixedWidth(220);
    confirmColumn->addWidget(m_field);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new StyledButton(qs(L10n::t("取消")), SecondaryButtonStyle{true}, confirmArea);
    m_confirm = new StyledButton(qs(L10n::t("永久删除")), PrimaryButtonStyle{Theme::danger(), true}, confirmArea);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    // The button starts disabled because the field is empty; only the textChanged handler below
    // turns it on.
    m_confirm->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    confirmColumn->addLayout(buttons);
    column->addWidget(confirmArea);

    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_confirm->setEnabled(confirmationHolds(text)); });
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        // The text is checked again at click time, so the callback runs only while the field still
        // holds the confirmation word.
        if (!confirmationHolds(m_field->text())) {
            return;
        }
        // A null callback is allowed, and the sheet then just closes as accepted.
        if (m_onConfirm) {
            m_onConfirm();
        }
        // accept comes after the callback, so the callback runs while the dialog is still open.
        accept();
    });
    // Focus starts in the field so the user can type DELETE straight away.
    m_field->setFocus();
}

void PermanentDeleteSheet::keyPressEvent(QKeyEvent* event) {
    // Return and Enter never confirm an irreversible deletion; only the button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // All other keys go to QDialog, which still rejects the sheet on Escape.
    QDialog::keyPressEvent(event);
}

} // namespace qnt
