/*
 * The large-files page: a header with a threshold picker, a search box, a sort menu and a refresh
 * button sits above a body that is either a scan offer when there is no tree, or a summary line,
 * the LargeFilesModel list painted by LargeFileRow, and a selection bar. refresh() collects the
 * file list for the current tree and threshold on a worker, and applyCollection hands it to the
 * model unless a newer refresh has started. The model's listingChanged drives the three update
 * methods, while AppState's root, tree, deletion and change signals rebuild the body, recollect,
 * recheck ticks or repaint. m_parts is cleared whenever the body is rebuilt, so each update method
 * first checks that its widgets exist.
 */
#include "views/largeFiles/LargeFilesView.h"

#include "app/AppState.h"
#include "app/MainThreadHandover.h"
#include "l10n/Formatters.h"
#include "views/controls/CheckMarkMenu.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/IconButton.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/ScanOffer.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/SelectionSummary.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

namespace {

using Weight = AppFont::Weight;

// "超过 %@ MB" and the empty hint show the threshold as whole megabytes.
std::string wholeMegabytes(double megabytes) {
    // Truncates toward zero, so a fractional threshold such as 99.9 shows as "99".
    return std::to_string(static_cast<std::int64_t>(megabytes));
}

// A list whose rows start 6 points below its top edge and end 6 above its bottom edge.
class PaddedList : public QListView {
public:
    explicit PaddedList(QWidget* parent) : QListView(parent) { setViewportMargins(0, 6, 0, 6); }
};

} // namespace

LargeFilesView::LargeFilesView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    Widgets::fillBackground(this, Theme::background());
    // The model is parented to the page and outlives every rebuilt body, so ticks and search
    // survive a body swap.
    m_model = new LargeFilesModel(this);
    m_model->setObjectName(QStringLiteral("model"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(buildHeader());
    m_layout->addWidget(Widgets::divider(Qt::Horizontal, this));

    // One handler for every model change keeps the count, the empty hint and the selection bar in
    // step with the rows.
    connect(m_model, &LargeFilesModel::listingChanged, this, [this] {
        updateSummary();
        updateListArea();
        updateSelectionBar();
    });
    connect(&m_state, &AppState::rootNodeChanged, this, &LargeFilesView::onRootChanged);
    // A deletion from any page, this one or another shown before, took files of the tree: the
    // list and its totals are collected again.
    connect(&m_state, &AppState::treeChanged, this, &LargeFilesView::refresh);
    connect(&m_state, &AppState::isDeletingChanged, this, [this] {
        // A finished deletion may have detached listed files: their ticks are looked at again.
        if (!m_state.isDeleting() && !std::exchange(m_batchDeleting, false)) {
            m_model->treeChanged();
        }
        updateSelectionBar();
    });
    // The rows show the owning applications and the risk from the state as it is now.
    connect(&m_state, &AppState::changed, this, [this] {
        if (m_parts.list) {
            m_parts.list->viewport()->update();
        }
    });
    // Recorded before showBody so that onRootChanged can later tell whether a tree appeared,
    // vanished or was swapped.
    m_shownRoot = m_state.rootNode().get();
    showBody();
    refresh();
}

// --- Collection ------------------------------------------------------------------------------

void LargeFilesView::refresh() {
    const FileNode::Ptr root = m_state.rootNode();
    // Counted also without a tree, so that a collection still running for a tree that is gone
    // can never fill the list afterwards.
    const std::int64_t token = ++m_generation;
    // Without a tree, setFiles(nullptr) resets the model, whose listingChanged updates the widgets
    // with the spinner already off.
    if (!root) {
        m_isLoading = false;
        m_model->setFiles(nullptr);
        return;
    }
    // Megabytes are decimal here: a threshold of 100 gives 100,000,000 bytes, and any fraction of
    // a byte is truncated.
    const auto minBytes = static_cast<std::int64_t>(m_minSizeMB * 1'000'000);
    m_isLoading = true;
    updateSummary();
    updateListArea();
    // Taken on this thread and copied into the worker's lambda, so collect holds it for its whole
    // run.
    std::shared_ptr<AppState::TreeGuard> guard = m_state.treeGuard();
    // Judging every file reads the disk for each: a list nobody will show (a newer one replaced
    // it, or the page is gone, as when the program ends and waits for its jobs) stops early.
    if (m_collection) {
        // The previous run, if still busy, is told to stop; its result would be dropped by the
        // token check anyway.
        m_collection->cancel();
    }
    m_collection = std::make_shared<ScanCancellation>();
    // The page may be gone by the time the result arrives. Each file is judged there as the
    // deletion would judge it, so that the page never ticks or promises one it would refuse.
    runForReceiver(
        this,
        [root, guard, minBytes, refusal = m_state.listRefusal(),
         stop = m_collection]() -> std::shared_ptr<const LargeFileList> {
            return std::make_shared<const LargeFileList>(
                LargeFileList::collect(root, minBytes, guard.get(), refusal, stop.get()));
        },
        // Out of memory: an empty list, not a spinner forever.
        [](const std::exception*) { return std::make_shared<const LargeFileList>(); },
        [token](LargeFilesView& page, std::shared_ptr<const LargeFileList> files) {
            // The token is captured by value at the start, so the page can compare it with
            // m_generation when the result arrives.
            page.applyCollection(token, std::move(files));
        });
}

LargeFilesView::~LargeFilesView() {
    // Stops a running collection so the worker does not keep reading the disk for a page that no
    // longer exists.
    if (m_collection) {
        m_collection->cancel();
    }
}

void LargeFilesView::applyCollection(std::int64_t token, std::shared_ptr<const LargeFileList> files) {
    // For example, two refreshes take tokens 1 and 2; when the result of 1 arrives, 1 != 2, so it
    // is dropped and the spinner stays on for 2.
    if (token != m_generation) {
        return; // a newer collection runs and owns the loading state
    }
    m_isLoading = false;
    m_model->setFiles(std::move(files));
}

void LargeFilesView::onRootChanged() {
    const FileNode* root = m_state.rootNode().get();
    if (root == m_shownRoot) {
        return;
    }
    // The body is rebuilt only when a tree appears or vanishes; a swap from one tree to another
    // keeps the widgets and only recollects.
    const bool presenceChanged = (root == nullptr) != (m_shownRoot == nullptr);
    m_shownRoot = root;
    if (presenceChanged) {
        showBody();
    }
    refresh();
}

void LargeFilesView::setMinSizeMB(double megabytes) {
    m_minSizeMB = megabytes;
    if (m_picker) {
        // Keeps the picker in step when the threshold is set by code rather than by a click on the
        // picker.
        m_picker->setSelectedIndex(
            SegmentedControl::indexOf(std::vector<double>(thresholds.begin(), thresholds.end()), megabytes));
    }
    refresh();
}

void LargeFilesView::setSortMode(SortMode mode) {
    // Each action carries its mode as an int in data(), so the checks follow the mode even when it
    // is set without the menu.
    for (QAction* action : m_sortButton->menu()->actions()) {
        action->setChecked(action->data().toInt() == static_cast<int>(mode));
    }
    m_model->setSortMode(mode);
}

QString LargeFilesView::sortTitle(SortMode mode) {
    switch (mode) {
    case SortMode::size:
        return qs(L10n::t("按大小"));
    case SortMode::date:
        return qs(L10n::t("按修改时间"));
    case SortMode::name:
        return qs(L10n::t("按名称"));
    }
    // Reached only for a value outside the enum's listed modes.
    return {};
}

// --- Building --------------------------------------------------------------------------------

QWidget* LargeFilesView::buildHeader() {
    auto* header = new QWidget(this);
    Widgets::fillBackground(header, Theme::background());
    auto* frame = new QVBoxLayout(header);
    frame->setContentsMargins(20, 14, 20, 14);
    ReflowRow* titled =
        Widgets::pageHeader(qs(L10n::t("大文件")), qs(L10n::t("在当前扫描范围中找出最占空间的单个文件")), header);
    frame->addWidget(titled);
    QHBoxLayout* row = Widgets::headerControls(titled);
    QWidget* controls = row->parentWidget();

    // The sizes are written the same in every language.
    m_picker = new SegmentedControl({"50 MB", "100 MB", "250 MB", "500 MB", "1 GB"}, controls);
    m_picker->setObjectName(QStringLiteral("thresholdPicker"));
    m_picker->setDesignedWidth(280);
    // The picker starts on its second segment, the one labelled "100 MB".
    m_picker->setSelectedIndex(1);
    connect(m_picker, &SegmentedControl::activated, this,
            [this](int index) { setMinSizeMB(thresholds[static_cast<std::size_t>(index)]); });
    row->addWidget(m_picker, 0, Qt::AlignVCenter);

    const Widgets::SearchBox search = Widgets::searchBox(qs(L10n::t("搜索文件名或路径")), 190, false, controls);
    search.field->setObjectName(QStringLiteral("searchField"));
    search.clear->setObjectName(QStringLiteral("clearSearchButton"));
    // Clearing emits textChanged, so the search is reset through the handler below.
    connect(search.clear, &QToolButton::clicked, search.field, &QLineEdit::clear);
    connect(search.field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model->setSearch(text.toStdString()); });
    row->addWidget(search.frame, 0, Qt::AlignVCenter);

    m_sortButton = Widgets::sortMenuButton(controls);
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    m_sortButton->setCursor(Qt::PointingHandCursor);
    auto* menu = new CheckMarkMenu(m_sortButton);
    auto* group = new QActionGroup(menu);
    for (SortMode mode : LargeFileList::allSortModes) {
        QAction* action = menu->addAction(sortTitle(mode));
        action->setCheckable(true);
        // Size starts checked; the QActionGroup keeps at most one mode checked at a time.
        action->setChecked(mode == SortMode::size);
        action->setData(static_cast<int>(mode));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { setSortMode(mode); });
    }
    m_sortButton->setMenu(menu);
    row->addWidget(m_sortButton);

    auto* refreshButton = new IconButton("arrow.clockwise", "重新统计", Theme::secondary(), controls);
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    connect(refreshButton, &QAbstractButton::clicked, this, &LargeFilesView::refresh);
    row->addWidget(refreshButton);
    return header;
}

void LargeFilesView::showBody() {
    // Cleared before the old body is discarded, so the update methods never reach its deleted
    // widgets. With the empty state nothing refills m_parts, so they return early.
    m_parts = {};
    Widgets::discard(m_layout, m_body);
    m_body = m_state.rootNode() ? buildTreeBody() : buildEmptyState();
    m_layout->addWidget(m_body, 1);
    m_body->show();
    updateSummary();
    updateListArea();
    updateSelectionBar();
}

QWidget* LargeFilesView::buildEmptyState() {
    auto* offer =
        new ScanOffer(m_state, "doc.text.fill", "大文件视图基于空间分析的扫描树。先选择一个目录开始扫描。", this);
    offer->setObjectName(QStringLiteral("emptyState"));
    return offer;
}

QWidget* LargeFilesView::buildTreeBody() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSummary(body));
    column->addWidget(Widgets::divider(Qt::Horizontal, body));

    auto* listArea = new QWidget(body);
    m_parts.listArea = new QVBoxLayout(listArea);
    m_parts.listArea->setContentsMargins(0, 0, 0, 0);
    m_parts.listArea->setSpacing(0);
    QListView* list = new PaddedList(listArea);
    list->setObjectName(QStringLiteral("listView"));
    list->setModel(m_model);
    auto* rows = new LargeFileRow(m_state, list);
    list->setItemDelegate(rows);
    Widgets::paintedRowList(list, Theme::background());
    // A row that says why its file cannot be deleted takes the lines that needs at the list's width.
    Widgets::rowsOfTheirOwnHeight(list);
    // Right clicks arrive as customContextMenuRequested with the position, handled by
    // showContextMenu.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setFocusPolicy(Qt::NoFocus);
    m_parts.listArea->addWidget(list, 1);
    m_parts.list = list;
    connect(rows, &LargeFileRow::toggleClicked, this,
            [this](const QModelIndex& index) { m_model->toggle(index.row()); });
    connect(rows, &LargeFileRow::infoClicked, this, &LargeFilesView::showInfo);
    connect(rows, &LargeFileRow::menuClicked, this, &LargeFilesView::showActionsMenu);
    connect(list, &QListView::customContextMenuRequested, this, &LargeFilesView::showContextMenu);
    column->addWidget(listArea, 1);

    m_parts.selectionDivider = Widgets::divider(Qt::Horizontal, body);
    column->addWidget(m_parts.selectionDivider);
    column->addWidget(buildSelectionBar(body));
    return body;
}

QWidget* LargeFilesView::buildSummary(QWidget* parent) {
    auto* summary = new QWidget(parent);
    Widgets::fillBackground(summary, Theme::background());
    auto* row = new QHBoxLayout(summary);
    row->setContentsMargins(20, 9, 20, 9);
    row->setSpacing(20);

    auto* figures = new QHBoxLayout();
    figures->setSpacing(6);
    figures->addWidget(Widgets::symbol("doc.fill", 10, Theme::accent(), summary));
    m_parts.countLabel = Widgets::label(QString(), AppFont::make(11, Weight::medium), Theme::label(), summary);
    m_parts.countLabel->setObjectName(QStringLiteral("countLabel"));
    figures->addWidget(m_parts.countLabel);
    // A literal separator in the platform's plain text font.
    figures->addWidget(Widgets::label(QStringLiteral("·"), QFont(), Theme::tertiary(), summary));
    m_parts.sizeLabel = Widgets::label(QString(), AppFont::make(11, Weight::semibold, AppFont::Design::rounded),
                                       Theme::label(), summary);
    m_parts.sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    figures->addWidget(m_parts.sizeLabel);
    row->addLayout(figures);

    m_parts.thresholdLabel = Widgets::label(QString(), AppFont::make(10), Theme::tertiary(), summary);
    m_parts.thresholdLabel->setObjectName(QStringLiteral("thresholdLabel"));
    row->addWidget(m_parts.thresholdLabel);
    m_parts.selectAll = Widgets::textButton(QString(), AppFont::make(10), Theme::accent(), summary);
    m_parts.selectAll->setObjectName(QStringLiteral("selectAllButton"));
    connect(m_parts.selectAll, &QAbstractButton::clicked, this, [this] { m_model->pressSelectAll(); });
    row->addWidget(m_parts.selectAll);
    row->addStretch(1);
    m_parts.spinner = new Spinner(14, summary);
    m_parts.spinner->setObjectName(QStringLiteral("spinner"));
    row->addWidget(m_parts.spinner);
    QToolButton* analysisButton =
        Widgets::textButton(qs(L10n::t("查看空间分析")), AppFont::make(10.5), Theme::accent(), summary);
    analysisButton->setObjectName(QStringLiteral("analysisButton"));
    analysisButton->setIcon(Symbols::icon("chart.pie", 10.5, Theme::accent()));
    analysisButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(analysisButton, &QAbstractButton::clicked, this, [this] {
        const FileNode::Ptr root = m_state.rootNode();
        // setSection may replace the page, so the state and the root are taken into locals before
        // it runs and this is not used afterwards.
        AppState& state = m_state; // the page is replaced as the section changes
        state.setSection(AppState::Section::analysis);
        if (root) {
            state.goTo(root);
        }
    });
    row->addWidget(analysisButton);
    return summary;
}

QWidget* LargeFilesView::buildSelectionBar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    Widgets::fillBackground(bar, Theme::withOpacity(Theme::panel(), 0.65));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(12);
    m_parts.selectionLabel = Widgets::label(QString(), AppFont::make(10.5, Weight::medium), Theme::label(), bar);
    m_parts.selectionLabel->setObjectName(QStringLiteral("selectionLabel"));
    row->addWidget(m_parts.selectionLabel);
    row->addStretch(1);
    auto* clearSelection = new StyledButton(qs(L10n::t("取消选择")), SecondaryButtonStyle{true}, bar);
    connect(clearSelection, &QAbstractButton::clicked, this, [this] { m_model->clearTicks(); });
    row->addWidget(clearSelection);
    m_parts.batchTrash = new StyledButton(qs(L10n::t("移到废纸篓")), PrimaryButtonStyle{Theme::danger(), true}, bar);
    m_parts.batchTrash->setObjectName(QStringLiteral("batchTrashButton"));
    m_parts.batchTrash->setSymbol("trash");
    connect(m_parts.batchTrash, &QAbstractButton::clicked, this, &LargeFilesView::confirmBatch);
    row->addWidget(m_parts.batchTrash);
    bar->setObjectName(QStringLiteral("selectionBar"));
    m_parts.selectionBar = bar;
    return bar;
}

// --- Showing the state -----------------------------------------------------------------------

void LargeFilesView::updateSummary() {
    // There are no labels while the empty state is shown.
    if (!m_parts.countLabel) {
        return;
    }
    const LargeFilesListing& listing = m_model->listing();
    m_parts.countLabel->setText(qs(L10n::format("%@ 个文件", {Count::plain(listing.files().size())})));
    m_parts.sizeLabel->setText(qs(formattedBytesShort(listing.totalSize(listing.files()))));
    m_parts.thresholdLabel->setText(qs(L10n::format("超过 %@ MB", {wholeMegabytes(m_minSizeMB)})));
    m_parts.selectAll->setVisible(!listing.files().empty());
    // The listing decides whether the button currently clears all ticks or ticks all rows, and the
    // text follows.
    m_parts.selectAll->setText(listing.selectAllClears() ? qs(L10n::t("取消全选")) : qs(L10n::t("全选")));
    m_parts.spinner->setVisible(m_isLoading);
}

void LargeFilesView::updateListArea() {
    if (!m_parts.list) {
        return;
    }
    // With no rows, the list is hidden and a hint takes its place, saying "counting" while
    // loading, otherwise that nothing exceeds the threshold.
    const bool empty = m_model->rowCount() == 0;
    QString title;
    std::optional<std::string> subtitle;
    if (empty) {
        title = m_isLoading ? qs(L10n::t("正在统计…"))
                            : qs(L10n::format("没有超过 %@ MB 的文件", {wholeMegabytes(m_minSizeMB)}));
        if (!m_isLoading) {
            subtitle = L10n::t("可以降低阈值，或换一个更大的扫描范围。");
        }
    }
    m_parts.list->setVisible(!empty);
    // If a hint with the same title is already shown, it is kept instead of being recreated on
    // every listingChanged.
    if (empty && m_parts.listHint && title == m_parts.listHintTitle) {
        return;
    }
    // Any other hint goes: its title has changed, or rows now exist.
    if (m_parts.listHint) {
        Widgets::discard(m_parts.listArea, m_parts.listHint);
        m_parts.listHint = nullptr;
    }
    // An empty title is stored when rows exist, so the next empty state always counts as new.
    m_parts.listHintTitle = title;
    if (empty) {
        // The title is already translated: the hint finds no key for it and shows it as it is.
        auto* hint = new EmptyHint("checkmark.circle", title.toStdString(), subtitle, m_parts.list->parentWidget());
        hint->setObjectName(QStringLiteral("listHint"));
        // The hint paints its text; a screen reader reads its title here.
        hint->setAccessibleName(title);
        // Inserted in front of the hidden list with stretch 1, so it fills the list's area.
        m_parts.listArea->insertWidget(0, hint, 1);
        hint->show();
        m_parts.listHint = hint;
    }
}

void LargeFilesView::updateSelectionBar() {
    if (!m_parts.selectionBar) {
        return;
    }
    const LargeFilesListing& listing = m_model->listing();
    // The bar and its divider show only while at least one path is ticked.
    const bool shown = !listing.selectedPaths().empty();
    m_parts.selectionDivider->setVisible(shown);
    m_parts.selectionBar->setVisible(shown);
    // What the batch's confirmation promises: what moving the files to the Trash frees once it is
    // emptied (no file here is one the deletion would refuse).
    m_parts.selectionLabel->setText(SelectionSummary::items(listing.selectedFiles().size(), listing.selectedFreed()));
    // While any deletion runs, the batch button stays visible but disabled; isDeletingChanged
    // calls this method again when it ends.
    m_parts.batchTrash->setEnabled(!m_state.isDeleting());
}

} // namespace qnt
