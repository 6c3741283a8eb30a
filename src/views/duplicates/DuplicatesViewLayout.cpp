// The duplicates page's parts: the header, the four states of the content area, the summary, the
// group list and the footer. What they show is brought up to date in DuplicatesView.cpp.
#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/ScanOffer.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

namespace qnt {

namespace {

// A centred column that takes all the room the content area has.
QWidget* centeredColumn(QWidget* parent, int spacing, QVBoxLayout** column) {
    // Equal stretches above and below the inner column split any spare height evenly, which keeps
    // the column vertically centred. The caller receives the inner column through the
    // out-parameter and fills it after this returns.
    auto* area = new QWidget(parent);
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch(1);
    *column = new QVBoxLayout();
    (*column)->setSpacing(spacing);
    outer->addLayout(*column);
    outer->addStretch(1);
    return area;
}

// The group list. A change of the ticks or the keep rule (the one role the model names for it)
// changes no card's height: the rows are painted again where they are. A plain list view would
// lay every row out again for any change, from its first batch, which with many groups throws the
// view back to the top and holds the window for a while.
class GroupList : public QListView {
public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override {
        // Only a roles list exactly equal to the single TickedRole takes the repaint-only path. An
        // empty list (meaning every role), or TickedRole together with any other role, still goes
        // through QListView's handling, which lays the rows out again.
        if (roles == QList<int>{DuplicateGroupsModel::TickedRole}) {
            // Calling QAbstractItemView's handler skips QListView's own handling and only updates
            // the changed rows where they stand.
            QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        QListView::dataChanged(topLeft, bottomRight, roles);
    }
};

} // namespace

QString DuplicatesView::minSizeText(double megabytes) {
    // The cast truncates toward zero: 10.9 shows as "10 MB", and 0.5 shows as "0 MB".
    return QString::number(static_cast<long long>(megabytes)) + QStringLiteral(" MB");
}

QWidget* DuplicatesView::buildHeader() {
    auto* header = new QWidget(this);
    auto* frame = new QVBoxLayout(header);
    frame->setContentsMargins(20, 14, 20, 14);
    ReflowRow* titled = Widgets::pageHeader(qs(L10n::t("重复文件")),
                                            qs(L10n::t("找出内容完全相同的文件，保留一份，清理其余副本")), header);
    frame->addWidget(titled);
    QHBoxLayout* row = Widgets::headerControls(titled);
    // The picker and both buttons are parented to the widget that holds the controls row, so they
    // sit in the header's trailing area.
    QWidget* controls = row->parentWidget();

    // Sizes are literal labels, not translated.
    m_picker = new SegmentedControl({"1 MB", "10 MB", "50 MB", "100 MB"}, controls);
    m_picker->setObjectName(QStringLiteral("sizePicker"));
    m_picker->setDesignedWidth(240);
    connect(m_picker, &SegmentedControl::activated, this, [this](int index) {
        // An index outside the choices, including -1, is ignored and leaves the minimum size
        // unchanged.
        if (index >= 0 && static_cast<std::size_t>(index) < DuplicateResults::sizeChoices.size()) {
            setMinSizeMB(DuplicateResults::sizeChoices[static_cast<std::size_t>(index)]);
        }
    });
    row->addWidget(m_picker);
    // Runs only after m_picker exists, so the initial minimum goes through the same path as a
    // click and the picker is already there for it.
    setMinSizeMB(m_results.minSizeMB());

    // The cancel button is added before the start button, so it sits to the start button's left.
    // Both use the same slots as the buttons inside the content area.
    m_cancelButton = new StyledButton(qs(L10n::t("取消")), SecondaryButtonStyle{true}, controls);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setSymbol("xmark.circle");
    connect(m_cancelButton, &QAbstractButton::clicked, this, &DuplicatesView::cancelScan);
    row->addWidget(m_cancelButton);
    m_startButton = new StyledButton(qs(L10n::t("开始查找")), PrimaryButtonStyle{Theme::accent(), true}, controls);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setSymbol("sparkle.magnifyingglass");
    connect(m_startButton, &QAbstractButton::clicked, this, &DuplicatesView::startScan);
    row->addWidget(m_startButton);
    return header;
}

// The content area is named after what it shows.
QWidget* DuplicatesView::buildContent(Content content) {
    QWidget* area = nullptr;
    // Every state except groups returns from inside the switch. Groups breaks out to the code
    // after it, and so does any value no case names.
    switch (content) {
    case Content::noTree:
        area = buildEmptyScanState();
        area->setObjectName(QStringLiteral("noTreeContent"));
        return area;
    case Content::searching:
        area = buildScanningState();
        area->setObjectName(QStringLiteral("searchingContent"));
        return area;
    case Content::intro:
        area = buildIntroState();
        area->setObjectName(QStringLiteral("introContent"));
        return area;
    case Content::nothingFound:
        // The nothing-found state needs no fields in m_parts, so it is a plain hint made in place,
        // with no builder of its own.
        area = new EmptyHint("checkmark.seal", "没有发现重复文件",
                             std::string("当前范围与阈值下没有内容相同的文件。可以降低最小体积再试一次。"), this);
        area->setObjectName(QStringLiteral("nothingFoundContent"));
        return area;
    case Content::groups:
        break;
    }
    area = buildResults();
    area->setObjectName(QStringLiteral("groupsContent"));
    return area;
}

QWidget* DuplicatesView::buildEmptyScanState() {
    // The offer is given the shared state, so a scan started from this page goes through the same
    // state the rest of the program uses.
    return new ScanOffer(m_state, "square.on.square", "重复文件基于空间分析的扫描树。先扫描一个目录。", this);
}

QWidget* DuplicatesView::infoChip(const std::string& icon, const char* title, const QString& value, QLabel** valueLabel,
                                  QWidget* parent) {
    // The box has an 8 px radius and a fill of the label colour at 4% opacity. The icon goes at
    // the leading edge, with the title stacked over the value.
    auto* chip = new RoundedBox(8, Theme::withOpacity(Theme::label(), 0.04), parent);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    row->addWidget(Widgets::symbol(icon, 10, Theme::accent(), chip));
    auto* text = new QVBoxLayout();
    text->setSpacing(1);
    text->addWidget(Widgets::label(translated(title), AppFont::make(8.5), Theme::tertiary(), chip));
    QLabel* shown = Widgets::label(value, AppFont::make(10.5, AppFont::Weight::medium), Theme::label(), chip);
    shown->setObjectName(QStringLiteral("chipValue"));
    text->addWidget(shown);
    row->addLayout(text);
    // A null valueLabel marks a chip whose value never changes, such as the read-only chip in the
    // intro.
    if (valueLabel) {
        *valueLabel = shown;
    }
    return chip;
}

QWidget* DuplicatesView::buildIntroState() {
    QVBoxLayout* column = nullptr;
    QWidget* area = centeredColumn(this, 16, &column);
    auto* intro = new QVBoxLayout();
    intro->setSpacing(8);
    intro->addWidget(Widgets::symbol("square.on.square", 34, Theme::accent(), area), 0, Qt::AlignHCenter);
    auto* title =
        Widgets::label(qs(L10n::t("查找内容相同的文件")),
                       AppFont::make(16, AppFont::Weight::semibold, AppFont::Design::rounded), Theme::label(), area);
    intro->addWidget(title, 0, Qt::AlignHCenter);
    auto* note = Widgets::label(qs(L10n::t("相同大小 → 首段 64KB 哈希 → 完整 SHA-256。只读取当前扫描范围，不会联网。")),
                                AppFont::make(11), Theme::secondary(), area);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    // A wrapped label placed with an alignment is given its size hint, not its height for the
    // width: the box is sized here.
    const int noteWidth = std::min(480, QFontMetrics(note->font()).horizontalAdvance(note->text()) + 2);
    note->setFixedSize(noteWidth, note->heightForWidth(noteWidth));
    intro->addWidget(note, 0, Qt::AlignHCenter);
    column->addLayout(intro);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(10);
    chips->addStretch(1);
    // The minimum-size chip starts with the current choice. The tree-files chip starts empty. Both
    // pointers go into m_parts so later updates can write to them while the intro is the content
    // shown.
    chips->addWidget(infoChip("scalemass", "最小体积", minSizeText(m_results.minSizeMB()), &m_parts.minSizeChip, area));
    chips->addWidget(infoChip("doc.on.doc", "扫描树文件", {}, &m_parts.treeFilesChip, area));
    chips->addWidget(infoChip("checkmark.shield", "只读分析", qs(L10n::t("确认后才删除")), nullptr, area));
    chips->addStretch(1);
    column->addLayout(chips);

    // This second start button calls the same slot as the header's button.
    auto* start = new StyledButton(qs(L10n::t("开始查找")), PrimaryButtonStyle{Theme::accent(), false}, area);
    start->setObjectName(QStringLiteral("introStartButton"));
    start->setSymbol("sparkle.magnifyingglass");
    connect(start, &QAbstractButton::clicked, this, &DuplicatesView::startScan);
    column->addWidget(start, 0, Qt::AlignHCenter);
    return area;
}

QWidget* DuplicatesView::stat(QLabel** value, const char* label, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    *value =
        Widgets::label({}, AppFont::make(13, AppFont::Weight::semibold, AppFont::Design::rounded), Theme::label(), box);
    (*value)->setAlignment(Qt::AlignCenter);
    column->addWidget(*value);
    QLabel* caption = Widgets::label(translated(label), AppFont::make(9), Theme::tertiary(), box);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    return box;
}

QWidget* DuplicatesView::buildScanningState() {
    QVBoxLayout* column = nullptr;
    QWidget* area = centeredColumn(this, 18, &column);
    column->addWidget(new Spinner(32, area), 0, Qt::AlignHCenter);
    m_parts.phase = Widgets::label({}, AppFont::make(14, AppFont::Weight::semibold), Theme::label(), area);
    m_parts.phase->setObjectName(QStringLiteral("phaseLabel"));
    column->addWidget(m_parts.phase, 0, Qt::AlignHCenter);
    // Middle elision together with the 520 px cap keeps both the start and the end of a long path
    // visible.
    m_parts.currentPath =
        new ElidedLabel({}, Qt::ElideMiddle, AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced),
                        Theme::tertiary(), area);
    m_parts.currentPath->setObjectName(QStringLiteral("currentPathLabel"));
    m_parts.currentPath->setAlignment(Qt::AlignCenter);
    m_parts.currentPath->setMaximumWidth(520);
    column->addWidget(m_parts.currentPath, 0, Qt::AlignHCenter);
    auto* stats = new QHBoxLayout();
    stats->setSpacing(24);
    stats->addStretch(1);
    stats->addWidget(stat(&m_parts.processed, "已处理", area));
    // The object name can be set here because stat has already written the label's pointer into
    // m_parts.
    m_parts.processed->setObjectName(QStringLiteral("processedLabel"));
    stats->addWidget(stat(&m_parts.bytesRead, "已读取", area));
    m_parts.bytesRead->setObjectName(QStringLiteral("bytesReadLabel"));
    stats->addStretch(1);
    column->addLayout(stats);
    m_parts.progressBar = new QProgressBar(area);
    m_parts.progressBar->setObjectName(QStringLiteral("progressBar"));
    // The range is 0 to 1000, so one step is a tenth of a percent: a value of 500 fills half the
    // bar.
    m_parts.progressBar->setRange(0, 1000);
    m_parts.progressBar->setTextVisible(false);
    m_parts.progressBar->setFixedSize(320, 6);
    column->addWidget(m_parts.progressBar, 0, Qt::AlignHCenter);
    auto* cancelSearch = new QPushButton(qs(L10n::t("取消查找")), area);
    cancelSearch->setObjectName(QStringLiteral("cancelSearchButton"));
    cancelSearch->setFont(AppFont::make(10));
    // Auto-default is turned off, so Qt cannot make this the button that Enter presses in a
    // dialog.
    cancelSearch->setAutoDefault(false);
    connect(cancelSearch, &QPushButton::clicked, this, &DuplicatesView::cancelScan);
    column->addWidget(cancelSearch, 0, Qt::AlignHCenter);
    return area;
}

QWidget* DuplicatesView::buildResults() {
    // The layout from top to bottom is summary, divider, group list, divider, footer. The list
    // gets stretch factor 1, so it takes all height the other parts leave.
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSummary(area));
    column->addWidget(Widgets::divider(Qt::Horizontal, area));

    auto* list = new GroupList(area);
    list->setObjectName(QStringLiteral("listView"));
    // Each list built here shares the page's one model, so the groups and ticks survive when the
    // content area is rebuilt.
    list->setModel(m_model);
    // The delegate is parented to the list and is deleted with it. A tick on a card reaches toggle
    // with the copy's path.
    list->setItemDelegate(new DuplicateGroupCard([this](const std::string& path) { toggle(path); }, list));
    // A card grows by the lines its refused copies take to say why, at the list's width.
    Widgets::rowsOfTheirOwnHeight(list);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::NoFocus);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Laid out in batches: a search can find tens of thousands of groups.
    list->setLayoutMode(QListView::Batched);
    // Batched mode lays items out 200 at a time between event-loop passes. With 20,000 groups that
    // is 100 passes, and the window stays responsive while they run.
    list->setBatchSize(200);
    QPalette palette = list->palette();
    // The base colour is set to the page background, so the area around and between the cards
    // matches the rest of the page.
    palette.setColor(QPalette::Base, Theme::background());
    list->setPalette(palette);
    column->addWidget(list, 1);

    column->addWidget(Widgets::divider(Qt::Horizontal, area));
    column->addWidget(buildFooter(area));
    return area;
}

QWidget* DuplicatesView::buildSummary(QWidget* parent) {
    // The counts at the leading edge, the rule and the links at the trailing one. In a long
    // language at a large text size there is no room for all of them on one line: the rule and the
    // links go under the counts, and the links under the rule where even those two do not fit, so
    // that every word of them reads whole.
    auto* bar = new ReflowRow(parent);
    Widgets::fillBackground(bar, Theme::withOpacity(Theme::panel(), 0.45));
    bar->layout()->setContentsMargins(20, 8, 20, 8);
    bar->setSpacing(16, 6);

    // The group count, the wasted size and the selected count share one row, so they wrap as a
    // unit and never apart.
    auto* counts = new QWidget(bar);
    auto* countsRow = new QHBoxLayout(counts);
    countsRow->setContentsMargins(0, 0, 0, 0);
    countsRow->setSpacing(16);
    m_parts.groupCount = Widgets::label({}, AppFont::make(11, AppFont::Weight::semibold), Theme::label(), counts);
    m_parts.groupCount->setObjectName(QStringLiteral("groupCountLabel"));
    countsRow->addWidget(m_parts.groupCount);
    m_parts.wasted = Widgets::label({}, AppFont::make(11, AppFont::Weight::semibold, AppFont::Design::rounded),
                                    Theme::warning(), counts);
    m_parts.wasted->setObjectName(QStringLiteral("wastedLabel"));
    countsRow->addWidget(m_parts.wasted);
    m_parts.selectedCount = Widgets::label({}, AppFont::make(10.5), Theme::secondary(), counts);
    m_parts.selectedCount->setObjectName(QStringLiteral("selectedCountLabel"));
    countsRow->addWidget(m_parts.selectedCount);
    bar->addPart(counts);
    bar->addStretch();

    // A nested reflow row lets the rule and the links wrap between themselves once the outer row
    // has already put them under the counts.
    auto* controls = new ReflowRow(bar);
    controls->setSpacing(16, 6);
    auto* rule = new QToolButton(controls);
    rule->setObjectName(QStringLiteral("ruleButton"));
    rule->setFont(AppFont::make(10.5));
    rule->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rule->setIcon(Symbols::icon("hand.raised", 10.5, Theme::label()));
    // The icon size is the scaled text size, rounded, so the icon tracks the user's text size just
    // as the font does.
    rule->setIconSize(QSize(int(std::lround(AppFont::scaledSize(10.5))), int(std::lround(AppFont::scaledSize(10.5)))));
    rule->setPopupMode(QToolButton::InstantPopup);
    rule->setAutoRaise(true);
    rule->setCursor(Qt::PointingHandCursor);
    // The style sheet hides the menu arrow and removes the border, so the button reads as plain
    // text in the label colour.
    rule->setStyleSheet(QString("QToolButton { border: none; color: %1; } QToolButton::menu-indicator { "
                                "image: none; width: 0; }")
                            .arg(Theme::label().name(QColor::HexArgb)));
    auto* menu = new QMenu(rule);
    // One action is made per strategy. Each lambda captures its own strategy by value, and the
    // strategy's raw value is stored as the action's data.
    for (KeepStrategy strategy : KeepStrategies::allCases) {
        QAction* action = menu->addAction(qs(KeepStrategies::title(strategy)));
        action->setData(QString::fromStdString(KeepStrategies::rawValue(strategy)));
        connect(action, &QAction::triggered, this, [this, strategy] { chooseStrategy(strategy); });
    }
    rule->setMenu(menu);
    controls->addPart(rule);
    m_parts.ruleButton = rule;

    auto* links = new QWidget(controls);
    auto* linksRow = new QHBoxLayout(links);
    linksRow->setContentsMargins(0, 0, 0, 0);
    linksRow->setSpacing(16);
    // Both links hand their work to the page's selection slots; they keep no pointers in m_parts.
    QToolButton* selectAll = Widgets::textButton(qs(L10n::t("全选副本")), AppFont::make(10.5), Theme::accent(), links);
    selectAll->setObjectName(QStringLiteral("selectAllButton"));
    connect(selectAll, &QToolButton::clicked, this, &DuplicatesView::selectAllCopies);
    linksRow->addWidget(selectAll);
    QToolButton* selectNone = Widgets::textButton(qs(L10n::t("全不选")), AppFont::make(10.5), Theme::accent(), links);
    selectNone->setObjectName(QStringLiteral("selectNoneButton"));
    connect(selectNone, &QToolButton::clicked, this, &DuplicatesView::selectNone);
    linksRow->addWidget(selectNone);
    controls->addPart(links);
    bar->addPart(controls);
    return bar;
}

QWidget* DuplicatesView::buildFooter(QWidget* parent) {
    // The footer has the selection and rule text at the leading edge, a stretch, then the actions.
    // The actions are grouped in one widget that is kept in m_parts.
    auto* bar = new QWidget(parent);
    Widgets::fillBackground(bar, Theme::panel());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(10);
    auto* text = new QVBoxLayout();
    text->setSpacing(1);
    // The selection line uses a shrinking label, while the rule uses a word-wrapped one, as the
    // comment below explains.
    m_parts.footerSelection =
        Widgets::shrinkingLabel({}, AppFont::make(11, AppFont::Weight::semibold), Theme::label(), bar);
    m_parts.footerSelection->setObjectName(QStringLiteral("footerSelectionLabel"));
    text->addWidget(m_parts.footerSelection);
    // The rule is the program's own words: they wrap under the selection where the buttons leave
    // too little room, never shortened.
    m_parts.footerRule = Widgets::wordWrapLabel({}, AppFont::make(9), Theme::tertiary(), bar);
    m_parts.footerRule->setObjectName(QStringLiteral("footerRuleLabel"));
    text->addWidget(m_parts.footerRule);
    row->addLayout(text);
    row->addStretch(1);

    auto* footerActions = new QWidget(bar);
    auto* actions = new QHBoxLayout(footerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(10);
    // The spinner sits in the same actions row, ahead of the two buttons.
    m_parts.deletingSpinner = new Spinner(14, footerActions);
    actions->addWidget(m_parts.deletingSpinner);
    m_parts.trash =
        new StyledButton(qs(L10n::t("移到废纸篓")), PrimaryButtonStyle{Theme::positive(), true}, footerActions);
    m_parts.trash->setObjectName(QStringLiteral("trashButton"));
    m_parts.trash->setSymbol("trash");
    connect(m_parts.trash, &QAbstractButton::clicked, this, &DuplicatesView::confirmTrash);
    actions->addWidget(m_parts.trash);
    m_parts.permanent = new StyledButton(qs(L10n::t("永久删除…")), SecondaryButtonStyle{true}, footerActions);
    m_parts.permanent->setObjectName(QStringLiteral("permanentButton"));
    connect(m_parts.permanent, &QAbstractButton::clicked, this, &DuplicatesView::confirmPermanent);
    actions->addWidget(m_parts.permanent);
    row->addWidget(footerActions);
    m_parts.footerActions = footerActions;
    return bar;
}

} // namespace qnt
