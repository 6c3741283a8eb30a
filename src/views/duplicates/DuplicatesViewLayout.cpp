// The duplicates page's parts: the header, the four states of the content area, the summary, the
// group list and the footer. What they show is brought up to date in DuplicatesView.cpp.
#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/ScanOffer.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/style/Typography.h"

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
QWidget* centredColumn(QWidget* parent, int spacing, QVBoxLayout** column) {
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

} // namespace

QString DuplicatesView::minSizeText(double megabytes) {
    return QString::number(static_cast<long long>(megabytes)) + QStringLiteral(" MB");
}

QWidget* DuplicatesView::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    row->addLayout(Widgets::pageTitles(qs(L10n::t("重复文件")),
                                       qs(L10n::t("找出内容完全相同的文件，保留一份，清理其余副本")), header));
    row->addStretch(1);

    // Sizes are literal labels, not translated.
    m_picker = new SegmentedControl({"1 MB", "10 MB", "50 MB", "100 MB"}, header);
    m_picker->setFixedWidth(240);
    connect(m_picker, &SegmentedControl::activated, this, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < DuplicateResults::sizeChoices.size()) {
            setMinSizeMB(DuplicateResults::sizeChoices[static_cast<std::size_t>(index)]);
        }
    });
    row->addWidget(m_picker);
    setMinSizeMB(m_results.minSizeMB());

    m_cancelButton = new StyledButton(qs(L10n::t("取消")), SecondaryButtonStyle{true}, header);
    m_cancelButton->setSymbol("xmark.circle");
    connect(m_cancelButton, &QAbstractButton::clicked, this, &DuplicatesView::cancelScan);
    row->addWidget(m_cancelButton);
    m_startButton = new StyledButton(qs(L10n::t("开始查找")), PrimaryButtonStyle{Theme::accent(), true}, header);
    m_startButton->setSymbol("sparkle.magnifyingglass");
    connect(m_startButton, &QAbstractButton::clicked, this, &DuplicatesView::startScan);
    row->addWidget(m_startButton);
    return header;
}

void DuplicatesView::clearContentParts() {
    m_scanHome = nullptr;
    m_chooseFolder = nullptr;
    m_introStart = nullptr;
    m_chipValues.clear();
    m_minSizeChip = nullptr;
    m_phase = nullptr;
    m_currentPath = nullptr;
    m_processed = nullptr;
    m_bytesRead = nullptr;
    m_progressBar = nullptr;
    m_cancelSearch = nullptr;
    m_groupCount = nullptr;
    m_wasted = nullptr;
    m_selectedCount = nullptr;
    m_ruleButton = nullptr;
    m_selectAll = nullptr;
    m_selectNone = nullptr;
    m_list = nullptr;
    m_footerSelection = nullptr;
    m_footerRule = nullptr;
    m_footerActions = nullptr;
    m_trash = nullptr;
    m_permanent = nullptr;
    m_deletingSpinner = nullptr;
}

QWidget* DuplicatesView::buildContent(Content content) {
    switch (content) {
    case Content::noTree:
        return buildEmptyScanState();
    case Content::searching:
        return buildScanningState();
    case Content::intro:
        return buildIntroState();
    case Content::nothingFound:
        return new EmptyHint("checkmark.seal", "没有发现重复文件",
                             std::string("当前范围与阈值下没有内容相同的文件。可以降低最小体积再试一次。"), this);
    case Content::groups:
        break;
    }
    return buildResults();
}

QWidget* DuplicatesView::buildEmptyScanState() {
    auto* offer = new ScanOffer(m_state, "square.on.square", "重复文件基于空间分析的扫描树。先扫描一个目录。", this);
    m_scanHome = offer->scanHomeButton();
    m_chooseFolder = offer->chooseFolderButton();
    return offer;
}

QWidget* DuplicatesView::infoChip(const std::string& icon, const char* title, const QString& value, QLabel** valueLabel,
                                  QWidget* parent) {
    auto* chip = new RoundedBox(8, Theme::withOpacity(Theme::label(), 0.04), parent);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    row->addWidget(Widgets::symbol(icon, 10, Theme::accent(), chip));
    auto* text = new QVBoxLayout();
    text->setSpacing(1);
    text->addWidget(Widgets::label(translated(title), AppFont::make(8.5), Theme::tertiary(), chip));
    QLabel* shown = Widgets::label(value, AppFont::make(10.5, AppFont::Weight::medium), Theme::label(), chip);
    text->addWidget(shown);
    row->addLayout(text);
    m_chipValues.push_back(shown);
    if (valueLabel) {
        *valueLabel = shown;
    }
    return chip;
}

QWidget* DuplicatesView::buildIntroState() {
    QVBoxLayout* column = nullptr;
    QWidget* area = centredColumn(this, 16, &column);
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
    const FileNode::Ptr& root = m_state.rootNode();
    chips->addWidget(infoChip("scalemass", "最小体积", minSizeText(m_results.minSizeMB()), &m_minSizeChip, area));
    chips->addWidget(
        infoChip("doc.on.doc", "扫描树文件", qs(formattedCount(root ? root->fileCount : 0)), nullptr, area));
    chips->addWidget(infoChip("checkmark.shield", "只读分析", qs(L10n::t("确认后才删除")), nullptr, area));
    chips->addStretch(1);
    column->addLayout(chips);

    m_introStart = new StyledButton(qs(L10n::t("开始查找")), PrimaryButtonStyle{Theme::accent(), false}, area);
    m_introStart->setSymbol("sparkle.magnifyingglass");
    connect(m_introStart, &QAbstractButton::clicked, this, &DuplicatesView::startScan);
    column->addWidget(m_introStart, 0, Qt::AlignHCenter);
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
    QWidget* area = centredColumn(this, 18, &column);
    column->addWidget(new Spinner(32, area), 0, Qt::AlignHCenter);
    m_phase = Widgets::label({}, AppFont::make(14, AppFont::Weight::semibold), Theme::label(), area);
    column->addWidget(m_phase, 0, Qt::AlignHCenter);
    m_currentPath =
        new ElidedLabel({}, Qt::ElideMiddle, AppFont::make(9.5, AppFont::Weight::regular, AppFont::Design::monospaced),
                        Theme::tertiary(), area);
    m_currentPath->setAlignment(Qt::AlignCenter);
    m_currentPath->setMaximumWidth(520);
    column->addWidget(m_currentPath, 0, Qt::AlignHCenter);
    auto* stats = new QHBoxLayout();
    stats->setSpacing(24);
    stats->addStretch(1);
    stats->addWidget(stat(&m_processed, "已处理", area));
    stats->addWidget(stat(&m_bytesRead, "已读取", area));
    stats->addStretch(1);
    column->addLayout(stats);
    m_progressBar = new QProgressBar(area);
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedSize(320, 6);
    column->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    m_cancelSearch = new QPushButton(qs(L10n::t("取消查找")), area);
    m_cancelSearch->setFont(AppFont::make(10));
    m_cancelSearch->setAutoDefault(false);
    connect(m_cancelSearch, &QPushButton::clicked, this, &DuplicatesView::cancelScan);
    column->addWidget(m_cancelSearch, 0, Qt::AlignHCenter);
    return area;
}

QWidget* DuplicatesView::buildResults() {
    auto* area = new QWidget(this);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSummary(area));
    column->addWidget(Widgets::divider(Qt::Horizontal, area));

    m_list = new QListView(area);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DuplicateGroupCard(
        m_results, [this](const std::string& path) { toggle(path); }, m_list));
    m_list->setUniformItemSizes(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Laid out in batches: a search can find tens of thousands of groups.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, Theme::background());
    m_list->setPalette(palette);
    column->addWidget(m_list, 1);

    column->addWidget(Widgets::divider(Qt::Horizontal, area));
    column->addWidget(buildFooter(area));
    return area;
}

QWidget* DuplicatesView::buildSummary(QWidget* parent) {
    auto* bar = new QWidget(parent);
    Widgets::fillBackground(bar, Theme::withOpacity(Theme::panel(), 0.45));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(16);
    m_groupCount = Widgets::label({}, AppFont::make(11, AppFont::Weight::semibold), Theme::label(), bar);
    row->addWidget(m_groupCount);
    m_wasted = Widgets::label({}, AppFont::make(11, AppFont::Weight::semibold, AppFont::Design::rounded),
                              Theme::warning(), bar);
    row->addWidget(m_wasted);
    m_selectedCount = Widgets::label({}, AppFont::make(10.5), Theme::secondary(), bar);
    row->addWidget(m_selectedCount);
    row->addStretch(1);

    m_ruleButton = new QToolButton(bar);
    m_ruleButton->setFont(AppFont::make(10.5));
    m_ruleButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_ruleButton->setIcon(Symbols::icon("hand.raised", 10.5, Theme::label()));
    m_ruleButton->setIconSize(
        QSize(int(std::lround(AppFont::scaledSize(10.5))), int(std::lround(AppFont::scaledSize(10.5)))));
    m_ruleButton->setPopupMode(QToolButton::InstantPopup);
    m_ruleButton->setAutoRaise(true);
    m_ruleButton->setCursor(Qt::PointingHandCursor);
    m_ruleButton->setStyleSheet(QString("QToolButton { border: none; color: %1; } QToolButton::menu-indicator { "
                                        "image: none; width: 0; }")
                                    .arg(Theme::label().name(QColor::HexArgb)));
    auto* menu = new QMenu(m_ruleButton);
    for (KeepStrategy strategy : KeepStrategies::allCases) {
        QAction* action = menu->addAction(qs(KeepStrategies::title(strategy)));
        action->setData(QString::fromStdString(KeepStrategies::rawValue(strategy)));
        connect(action, &QAction::triggered, this, [this, strategy] { chooseStrategy(strategy); });
    }
    m_ruleButton->setMenu(menu);
    row->addWidget(m_ruleButton);

    m_selectAll = Widgets::textButton(qs(L10n::t("全选副本")), AppFont::make(10.5), Theme::accent(), bar);
    connect(m_selectAll, &QToolButton::clicked, this, &DuplicatesView::selectAllCopies);
    row->addWidget(m_selectAll);
    m_selectNone = Widgets::textButton(qs(L10n::t("全不选")), AppFont::make(10.5), Theme::accent(), bar);
    connect(m_selectNone, &QToolButton::clicked, this, &DuplicatesView::selectNone);
    row->addWidget(m_selectNone);
    return bar;
}

QWidget* DuplicatesView::buildFooter(QWidget* parent) {
    auto* bar = new QWidget(parent);
    Widgets::fillBackground(bar, Theme::panel());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 10, 18, 10);
    row->setSpacing(10);
    auto* text = new QVBoxLayout();
    text->setSpacing(1);
    m_footerSelection = Widgets::label({}, AppFont::make(11, AppFont::Weight::semibold), Theme::label(), bar);
    text->addWidget(m_footerSelection);
    m_footerRule = Widgets::label({}, AppFont::make(9), Theme::tertiary(), bar);
    text->addWidget(m_footerRule);
    row->addLayout(text);
    row->addStretch(1);

    m_footerActions = new QWidget(bar);
    auto* actions = new QHBoxLayout(m_footerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(10);
    m_deletingSpinner = new Spinner(14, m_footerActions);
    actions->addWidget(m_deletingSpinner);
    m_trash = new StyledButton(qs(L10n::t("移到废纸篓")), PrimaryButtonStyle{Theme::positive(), true}, m_footerActions);
    m_trash->setSymbol("trash");
    connect(m_trash, &QAbstractButton::clicked, this, &DuplicatesView::confirmTrash);
    actions->addWidget(m_trash);
    m_permanent = new StyledButton(qs(L10n::t("永久删除…")), SecondaryButtonStyle{true}, m_footerActions);
    connect(m_permanent, &QAbstractButton::clicked, this, &DuplicatesView::confirmPermanent);
    actions->addWidget(m_permanent);
    row->addWidget(m_footerActions);
    return bar;
}

} // namespace qnt
