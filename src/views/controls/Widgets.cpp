#include "views/controls/Widgets.h"

#include "l10n/L10n.h"
#include "views/controls/PathButton.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/Shrinking.h"
#include "views/controls/WordWrapLabel.h"
#include "views/controls/WrappingLabel.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QToolTip>

#include <cmath>

namespace qnt::Widgets {

namespace {

// The search box's frame: a faint fill, and a hairline inside its edge when outlined.
class SearchFrame : public QWidget {
public:
    SearchFrame(bool outlined, QWidget* parent) : QWidget(parent), m_outlined(outlined) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Painting::fillRounded(painter, rect(), 7, Theme::withOpacity(Theme::label(), 0.05));
        if (m_outlined) {
            Painting::strokeInside(painter, rect(), 7, Theme::withOpacity(Theme::separator(), 0.45), 0.6);
        }
    }

private:
    bool m_outlined;
};

// The margin QLineEdit keeps on either side of its text.
constexpr int kFieldTextMargin = 2;

// A label's font and colour, its text shown as written.
QLabel* styled(QLabel* label, const QFont& font, const QColor& color) {
    label->setFont(font);
    setColor(label, color);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    return styled(new QLabel(text, parent), font, color);
}

namespace {

// A hover text at most this long shows as it is. A longer one (a path thousands of levels deep) is
// fitted to the screen before the tooltip lays it out: each long paragraph set in lines of a
// readable width, as a path's hover text is, and no more lines than the screen holds, the middle
// ones given way to an ellipsis.
constexpr qsizetype kLongHoverText = 1000;
// A paragraph longer than this is set in lines.
constexpr qsizetype kLongHoverLine = 120;
// Of the screen's height, the part the hover text may take.
constexpr double kHoverScreenShare = 0.8;

} // namespace

namespace {

// The height of the screen under widget the hover text may take.
double hoverRoom(const QWidget* widget) {
    const QScreen* screen =
        widget != nullptr && widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry().height() * kHoverScreenShare : 600;
}

// text in at most maxLines lines, as fittedToScreen describes.
QString fittedToLines(const QString& text, qsizetype maxLines) {
    if (text.size() <= kLongHoverText && text.count(QLatin1Char('\n')) < maxLines) {
        return text;
    }
    QStringList lines;
    // Only what can show is set in lines: the cost follows the screen, not the text.
    for (const QString& paragraph : middleShortened(text, maxLines * kLongHoverLine).split(QLatin1Char('\n'))) {
        if (paragraph.size() > kLongHoverLine) {
            lines << PathButton::hoverPath(paragraph).split(QLatin1Char('\n'));
        } else {
            lines << paragraph;
        }
    }
    return middleLines(lines, maxLines).join(QLatin1Char('\n'));
}

// The tooltip showing now, if any.
QWidget* shownToolTip() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            return top;
        }
    }
    return nullptr;
}

void showToolTip(QWidget* widget, const QEvent* event, const QString& fitted, bool whole, const QRect& area) {
    // Lines fitted to the screen are set as they are: broken again by the tooltip, they would
    // take twice the height they were fitted to.
    QToolTip::showText(static_cast<const QHelpEvent*>(event)->globalPos(),
                       Qt::convertFromPlainText(fitted, whole ? Qt::WhiteSpacePre : Qt::WhiteSpaceNoWrap), widget,
                       area.isNull() ? widget->rect() : area);
}

} // namespace

QString fittedToScreen(const QString& text, const QWidget* widget) {
    const double lineHeight = QFontMetricsF(QToolTip::font()).lineSpacing();
    return fittedToLines(text, std::max<qsizetype>(3, qsizetype(hoverRoom(widget) / lineHeight)));
}

bool showWholeText(QWidget* widget, const QEvent* event, const QString& text, const QRect& area) {
    const QString fitted = fittedToScreen(text, widget);
    showToolTip(widget, event, fitted, fitted == text, area);
    // The tooltip may be drawn in a larger font or with more space between lines than
    // QToolTip::font() tells (a style or the platform's theme sets its own): where the lines drawn
    // overflow the room, they are fitted again by the height each one really took.
    const double room = hoverRoom(widget);
    const QWidget* tip = shownToolTip();
    if (tip != nullptr && tip->height() > room) {
        const double drawnLine = double(tip->height()) / double(fitted.count(QLatin1Char('\n')) + 1);
        const QString refitted = fittedToLines(text, std::max<qsizetype>(3, qsizetype(room / drawnLine)));
        showToolTip(widget, event, refitted, refitted == text, area);
    }
    return true;
}

namespace {

constexpr const char* kPlainToolTip = "qntPlainToolTip";

} // namespace

void setPlainToolTip(QWidget* widget, const QString& text) {
    widget->setProperty(kPlainToolTip, text);
    widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text));
}

QString plainToolTip(const QWidget* widget) {
    const QString plain = widget->property(kPlainToolTip).toString();
    // A tooltip set since by other means is taken as it stands.
    return !plain.isEmpty() && widget->toolTip() == Qt::convertFromPlainText(plain) ? plain : widget->toolTip();
}

bool showItemToolTip(const QHelpEvent* event, const QAbstractItemView* view, const QStyleOptionViewItem& option,
                     const QModelIndex& index) {
    if (event == nullptr || event->type() != QEvent::ToolTip) {
        return false;
    }
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    return showWholeText(view->viewport(), event, text, option.rect);
}

QLabel* wordWrapLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    return styled(new WordWrapLabel(text, parent), font, color);
}

QLabel* shrinkingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    return styled(new ShrinkingLabel(text, parent), font, color);
}

QLabel* symbol(std::string_view name, double size, const QColor& color, QWidget* parent) {
    auto* l = label(Symbols::ligature(name), Symbols::font(size), color, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void setColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

namespace {

void styleTextButton(QToolButton* button, const QString& text, const QFont& font, const QColor& color) {
    // Shown as written: an "&" in a translation is no keyboard mnemonic.
    button->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setFont(font);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // A disabled one is dimmed, as the styled buttons are.
    button->setStyleSheet(QString("QToolButton { border: none; color: %1; } QToolButton:disabled { color: %2; }")
                              .arg(color.name(QColor::HexArgb), Theme::withOpacity(color, 0.45).name(QColor::HexArgb)));
}

} // namespace

QToolButton* textButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    styleTextButton(button, text, font, color);
    return button;
}

QToolButton* shrinkingTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* button = new ShrinkingToolButton(parent);
    styleTextButton(button, text, font, color);
    return button;
}

SearchBox searchBox(const QString& placeholder, int width, bool outlined, QWidget* parent) {
    auto* frame = new SearchFrame(outlined, parent);
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(6);
    QLabel* magnifier = symbol("magnifyingglass", 10.5, Theme::tertiary(), frame);
    row->addWidget(magnifier);
    auto* field = new QLineEdit(frame);
    field->setFrame(false);
    field->setFont(AppFont::make(11));
    field->setPlaceholderText(placeholder);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0; }"));
    row->addWidget(field, 1);
    // The box is as wide as asked, or wider where its placeholder needs more: a hint to what the
    // field searches reads whole, beside the magnifier, with the margins the field keeps.
    const int placeholderWidth =
        int(std::ceil(QFontMetricsF(field->font()).horizontalAdvance(placeholder) + 2 * kFieldTextMargin + 1));
    frame->setFixedWidth(std::max(width, 9 + magnifier->sizeHint().width() + 6 + placeholderWidth + 9));
    QToolButton* clear =
        textButton(Symbols::ligature("xmark.circle.fill"), Symbols::font(10), Theme::tertiary(), frame);
    clear->hide();
    row->addWidget(clear);
    // Shown for any typed text, blanks only included, though those filter nothing.
    QObject::connect(field, &QLineEdit::textChanged, clear,
                     [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    return {frame, field, clear};
}

QToolButton* sortMenuButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(Symbols::ligature("arrow.up.arrow.down"));
    button->setFont(Symbols::font(11));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFixedSize(26, 26);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; background: %1; color: %2; }"
                                         " QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(Theme::withOpacity(Theme::label(), 0.05).name(QColor::HexArgb),
                                   Theme::secondary().name(QColor::HexArgb)));
    return button;
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, Theme::separator());
    line->setPalette(p);
    return line;
}

QVBoxLayout* pageTitles(const QString& title, const QString& subtitle, QWidget* parent, int spacing) {
    auto* titles = new QVBoxLayout();
    titles->setSpacing(spacing);
    titles->addWidget(wordWrapLabel(title, AppFont::make(24, AppFont::Weight::bold, AppFont::Design::rounded),
                                    Theme::label(), parent));
    titles->addWidget(wordWrapLabel(subtitle, AppFont::make(11.5), Theme::secondary(), parent));
    return titles;
}

namespace {

// A page's title over its subtitle, as wide as the header lets it be. Its size hint is the title's
// one line: the header keeps its controls beside the titles while the title fits there whole.
class TitleBlock : public QWidget {
public:
    TitleBlock(const QString& title, const QString& subtitle, int spacing, QWidget* parent) : QWidget(parent) {
        QVBoxLayout* titles = pageTitles(title, subtitle, this, spacing);
        titles->setContentsMargins(0, 0, 0, 0);
        setLayout(titles);
        m_title = qobject_cast<QWidget*>(titles->itemAt(0)->widget());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    [[nodiscard]] QSize sizeHint() const override {
        const int width = m_title->sizeHint().width();
        return {width, heightForWidth(width)};
    }

private:
    QWidget* m_title = nullptr;
};

} // namespace

ReflowRow* pageHeader(const QString& title, const QString& subtitle, QWidget* parent, int spacing) {
    auto* row = new ReflowRow(parent);
    row->setSpacing(12, 10);
    row->addPart(new TitleBlock(title, subtitle, spacing, row));
    return row;
}

QHBoxLayout* headerControls(ReflowRow* header) {
    auto* controls = new QWidget(header);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    header->addPart(controls);
    return row;
}

QWidget* insetDivider(int indent, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(indent, 0, 0, 0);
    row->addWidget(divider(Qt::Horizontal, w));
    return w;
}

void fillBackground(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
}

QScrollArea* verticalScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QScrollArea* clearVerticalScrollArea(QWidget* parent) {
    QScrollArea* scroll = verticalScrollArea(parent);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

QWidget* centeredScrollingColumn(QWidget* page, int maxWidth, const QMargins& margins) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* canvas = new QWidget(scroll);
    scroll->setWidget(canvas);
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(margins);
    centring->addStretch(1);
    auto* host = new QWidget(canvas);
    host->setMaximumWidth(maxWidth);
    centring->addWidget(host, 100);
    centring->addStretch(1);
    return host;
}

void paintedRowList(QListView* list, const QColor& background) {
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    list->setPalette(palette);
    list->viewport()->setAutoFillBackground(false);
}

void rowsOfTheirOwnHeight(QListView* list) {
    list->setUniformItemSizes(false);
    // A list that wraps its items' texts lays them out again when its width changes, and on this
    // setting's change; the delegates wrap their own, at the width of the list's viewport.
    list->setWordWrap(true);
}

void rowsOfOneHeight(QListView* list) {
    list->setUniformItemSizes(true);
    list->setWordWrap(false);
}

QVBoxLayout* sheetColumn(QDialog* sheet, QSize size, const QString& title) {
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(size);
    sheet->setWindowTitle(title);
    fillBackground(sheet, Theme::background());
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QWidget* sheetHeader(QWidget* icon, QLabel* title, QLabel* subtitle, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(11);
    icon->setParent(header);
    row->addWidget(icon);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    title->setParent(header);
    subtitle->setParent(header);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    return header;
}

void discard(QLayout* layout, QWidget* widget) {
    if (!widget) {
        return;
    }
    layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void discardAll(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void place(QBoxLayout* layout, QWidget* widget) {
    layout->addWidget(widget);
    widget->show();
}

namespace {

// The box's own labels for the heading and the message break lines only between words: a name or a
// path's part longer than a line runs past the box's edge unseen, and a line broken at a name's own
// spaces hides them. Each shows in a WrappingLabel in the same place instead; the box's labels keep
// the texts, which text() and informativeText() read, out of sight.
const QString kHeadingLabel = QStringLiteral("headingText");
const QString kMessageLabel = QStringLiteral("messageText");

// The message's lines are at most this many ems wide (about 70 Latin letters): a long path reads as
// a column rather than one line across the screen. Ems, as the interface font's average character
// is as wide as a CJK one.
constexpr double kMessageLineEms = 38;

// Puts the shown label where the box lays out its own one, which the box may have done again since
// (it makes a new layout when its icon or its message is set).
void placeLabel(QMessageBox* box, const char* ownName, const QString& shownName) {
    auto* own = box->findChild<QLabel*>(QLatin1String(ownName), Qt::FindDirectChildrenOnly);
    auto* shown = box->findChild<WrappingLabel*>(shownName, Qt::FindDirectChildrenOnly);
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (own == nullptr || shown == nullptr || grid == nullptr) {
        return;
    }
    own->hide();
    const int at = grid->indexOf(own);
    if (grid->indexOf(shown) >= 0 || at < 0) {
        return;
    }
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->addWidget(shown, row, column, rows, columns);
    shown->setVisible(!shown->text().isEmpty());
}

void placeLabels(QMessageBox* box) {
    placeLabel(box, "qt_msgbox_label", kHeadingLabel);
    placeLabel(box, "qt_msgbox_informativelabel", kMessageLabel);
}

// Places the labels again as the box opens, after whatever changed its layout in between.
class LabelPlacer : public QObject {
public:
    static constexpr const char* name = "qntLabelPlacer";
    explicit LabelPlacer(QMessageBox* box) : QObject(box) {
        setObjectName(QLatin1String(name));
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            placeLabels(static_cast<QMessageBox*>(watched));
        }
        return false;
    }
};

// The box's shown label of that name, made on first use.
WrappingLabel* shownLabel(QMessageBox* box, const QString& name) {
    auto* shown = box->findChild<WrappingLabel*>(name, Qt::FindDirectChildrenOnly);
    if (shown == nullptr) {
        shown = new WrappingLabel(QString(), box);
        shown->setObjectName(name);
        shown->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        shown->setSizePolicy(policy);
        if (box->findChild<QObject*>(QLatin1String(LabelPlacer::name), Qt::FindDirectChildrenOnly) == nullptr) {
            new LabelPlacer(box);
        }
    }
    return shown;
}

// Shows text in the box's label of that name: as wide as its widest paragraph up to a readable
// measure (the box is at least that wide), and as tall as its lines.
void showInLabel(QMessageBox* box, const QString& name, const QString& text) {
    WrappingLabel* shown = shownLabel(box, name);
    shown->setText(text);
    shown->setMinimumWidth(
        std::min(shown->sizeHint().width(), int(std::ceil(QFontInfo(shown->font()).pixelSize() * kMessageLineEms))));
}

} // namespace

void setPlainInformativeText(QMessageBox* box, const QString& text) {
    showInLabel(box, kMessageLabel, text);
    box->setInformativeText(text);
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }
    placeLabels(box);
}

void setAlertHeading(QMessageBox* box, const QString& heading) {
    box->setText(heading);
    showInLabel(box, kHeadingLabel, heading);
    placeLabels(box);
}

QMessageBox* alert(const QString& title, const QString& heading, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, heading, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    // The labels made later (the message's) and the buttons take the box's font.
    box->setFont(AppFont::make(12));
    const QFont headingFont = AppFont::make(13, AppFont::Weight::semibold);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setFont(headingFont);
    }
    // The font first: the label's least width follows it.
    shownLabel(box, kHeadingLabel)->setFont(headingFont);
    setAlertHeading(box, heading);
    return box;
}

QMessageBox* openTrashAlert(const QString& title, const QString& message, QWidget* parent, QObject* context,
                            std::function<void()> onTrash) {
    QMessageBox* box = alert(title, title, parent);
    box->setIcon(QMessageBox::Warning);
    setPlainInformativeText(box, message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = box->addButton(qs(L10n::t("取消")), QMessageBox::RejectRole);
    QPushButton* trash = box->addButton(qs(L10n::t("移到废纸篓")), QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(trash, &QPushButton::clicked, context, std::move(onTrash));
    box->open();
    return box;
}

} // namespace qnt::Widgets
