/*
 * Builds the System Data page: a fixed header with a trailing scan status, then a centred
 * scrolling column in which fixed explanatory cards sit between rebuildable slots for scanning
 * progress, local snapshots and the contributor list. AppState signals mark parts dirty through
 * schedule, which coalesces them into one refresh per event-loop turn. refresh discards each dirty
 * slot's widget and builds a fresh one from the current state. Showing the page asks for a scan
 * through runGate when the home folder or its Library is authorized. Row buttons open a cleanup
 * sheet, reveal the path in the file manager, or switch to the analysis section at the matching
 * node.
 */
#include "views/systemData/SystemDataView.h"

#include "app/AppEnvironment.h"
#include "l10n/Formatters.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/IconButton.h"
#include "views/controls/PanelCard.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/SymbolTile.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/systemData/SystemDataCleanupSheet.h"
#include "views/systemData/SystemDataFixedCards.h"
#include "views/systemData/SystemDataSupport.h"
#include "views/systemData/SystemDataWidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace qnt {

namespace {

using AppFont::Design;
using AppFont::Weight;
namespace SD = SystemDataSupport;
using SystemDataWidgets::namedCard;
using SystemDataWidgets::quietCapsule;
using SystemDataWidgets::ShareBar;
using SystemDataWidgets::text;
using SystemDataWidgets::wrapped;

// Opened through DesktopServices by the snapshots card's settings button.
constexpr const char* timeMachineSettings = "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension";

// Adds an empty, margin-less host to the column and returns its layout, so a part can be swapped
// later without moving among the fixed cards; the returned layout's parentWidget() is that host.
QVBoxLayout* slotIn(QVBoxLayout* column, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addWidget(host);
    return layout;
}

// The slot's widget gives way to the new one.
void replaceIn(QVBoxLayout* slot, QWidget* widget) {
    // A null widget leaves the slot empty, which refresh uses for the scanning part while no scan
    // runs.
    Widgets::discardAll(slot);
    if (widget) {
        Widgets::place(slot, widget);
    }
}

} // namespace

// m_lastScanning and m_lastAuthorizedCount start from the current state, so later signals act only
// on real changes.
SystemDataView::SystemDataView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lastScanning(state.systemDataScanning()),
      m_lastAuthorizedCount(state.authorizedDirectoryCount()), m_home(AppState::realHomeDirectory()) {
    Widgets::fillBackground(this, Theme::background());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header: fixed above the scrolling column.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* frame = new QVBoxLayout(header);
    frame->setContentsMargins(20, 14, 20, 14);
    ReflowRow* titled = Widgets::pageHeader(
        qs(L10n::t("系统数据")), qs(L10n::t("拆开 macOS 的“System Data”和“macOS”，看看里面到底是什么")), header);
    frame->addWidget(titled);
    // m_headerSlot becomes this host's layout; refresh fills it with the scan status or the rescan
    // button.
    auto* trailingHost = new QWidget(titled);
    m_headerSlot = new QVBoxLayout(trailingHost);
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    titled->addPart(trailingHost);
    outer->addWidget(header);
    outer->addWidget(Widgets::divider(Qt::Horizontal, this));

    // The scrolling column, at most 1060 wide and centred.
    auto* body = new QWidget(this);
    outer->addWidget(body, 1);
    QWidget* host = Widgets::centeredScrollingColumn(body, 1060, QMargins(20, 20, 20, 20));
    // m_scroll is the scroll area found below body; refresh sends it layout requests and
    // scrollToContributors moves its bar.
    m_scroll = body->findChild<QScrollArea*>();
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The resulting order is scanning progress, explainer, categories, snapshots, contributors,
    // suggestions; the three fixed cards are built once and never rebuilt.
    m_scanningSlot = slotIn(column, host);
    column->addWidget(SystemDataFixedCards::explainerCard(host));
    column->addWidget(SystemDataFixedCards::categoriesCard(host));
    m_snapshotsSlot = slotIn(column, host);
    m_contributorsSlot = slotIn(column, host);
    // scrollToContributors scrolls to this host's top edge.
    m_contributorsSlot->parentWidget()->setObjectName(QStringLiteral("contributorsSection"));
    column->addWidget(SystemDataFixedCards::suggestionsCard(host));
    column->addStretch(1);

    // Progress comes twice per location: redrawing is coalesced into one per turn of the event
    // loop, and only the parts that show what changed are built again.
    connect(&m_state, &AppState::systemDataProgressChanged, this, [this] { schedule(headerPart | scanningPart); });
    // scanningChanged runs at once, while the redraw waits for the queued refresh.
    connect(&m_state, &AppState::systemDataScanningChanged, this, [this] {
        schedule(headerPart | scanningPart | contributorsPart);
        scanningChanged();
    });
    connect(&m_state, &AppState::systemDataContributorsChanged, this, [this] { schedule(contributorsPart); });
    connect(&m_state, &AppState::systemDataSnapshotsChanged, this, [this] { schedule(snapshotsPart); });
    // The locate buttons follow the scan tree.
    connect(&m_state, &AppState::rootNodeChanged, this, [this] { schedule(contributorsPart); });
    // Only a real change of the count re-runs the gate, and only while the page is shown; a hidden
    // page waits for its next showEvent.
    connect(&m_state, &AppState::authorizedDirectoryCountChanged, this, [this] {
        if (m_state.authorizedDirectoryCount() != m_lastAuthorizedCount) {
            m_lastAuthorizedCount = m_state.authorizedDirectoryCount();
            if (isVisible()) {
                runGate();
            }
        }
    });
    // refresh clears m_dirty at once, so no timer is needed here. Left non-zero, it would make
    // schedule treat a refresh as queued and never post one.
    m_dirty = headerPart | scanningPart | snapshotsPart | contributorsPart;
    refresh();
}

SystemDataView::~SystemDataView() = default;

// Connected to the list's checkbox. The rebuild it schedules replaces that very checkbox on a
// later turn, not inside its own toggled signal.
void SystemDataView::setShowMissing(bool on) {
    if (m_showMissing != on) {
        m_showMissing = on;
        schedule(contributorsPart);
    }
}

// A non-zero m_dirty means a refresh is already queued, so only the first call in a turn posts the
// zero-delay timer; later calls just add bits. Progress then contributors in one turn give a
// single refresh of header, scanning and contributors.
void SystemDataView::schedule(unsigned parts) {
    const bool queued = m_dirty != 0;
    m_dirty |= parts;
    if (!queued) {
        QTimer::singleShot(0, this, &SystemDataView::refresh);
    }
}

void SystemDataView::refresh() {
    // The bits are taken and cleared before building, so a schedule triggered during the rebuild
    // queues a fresh refresh instead of being lost.
    const unsigned parts = m_dirty;
    m_dirty = 0;
    if (parts & headerPart) {
        replaceIn(m_headerSlot, headerTrailing(m_headerSlot->parentWidget()));
    }
    if (parts & scanningPart) {
        const bool scanning = m_state.systemDataScanning();
        // The host is hidden as well as emptied, so the column's 14-point spacing leaves no gap
        // where the card was.
        m_scanningSlot->parentWidget()->setVisible(scanning);
        replaceIn(m_scanningSlot, scanning ? makeScanningCard(m_scanningSlot->parentWidget()) : nullptr);
    }
    if (parts & snapshotsPart) {
        replaceIn(m_snapshotsSlot, makeSnapshotsCard(m_snapshotsSlot->parentWidget()));
    }
    if (parts & contributorsPart) {
        replaceIn(m_contributorsSlot, contributorsContent(m_contributorsSlot->parentWidget()));
    }
    // The scrolling column takes its new height at once. Left to the layout requests, which go
    // up one level per turn of the event loop, the cards above a part that grew would be laid out
    // squeezed into the old height, and drawn so, for a turn or two.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}

// Automatic start, staging hooks.

void SystemDataView::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system; only application-driven shows, such as
    // switching to this page, re-run the gate.
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    // The baseline is reset, so a scan that began or ended while the page was hidden is not taken
    // for a transition later.
    m_lastScanning = m_state.systemDataScanning();
    runGate();
    if (AppEnvironment::stagingFlag("TARNIVALE_SNAPSHOT_SCROLL")) {
        QTimer::singleShot(m_scrollDelay, this, &SystemDataView::scrollToContributors);
    }
}

// Authorization of either the home folder or its Library is enough, and the preview override skips
// the check. This call passes false, whereas the rescan button passes true.
void SystemDataView::runGate() {
    const bool authorized = m_state.previewAuthorizationOverride || m_state.isPathAuthorized(m_home + "/Library") ||
                            m_state.isPathAuthorized(m_home);
    if (authorized) {
        m_state.scanSystemData(false);
    }
}

void SystemDataView::scanningChanged() {
    const bool scanning = m_state.systemDataScanning();
    if (scanning == m_lastScanning) {
        return; // the state announces unchanged values too
    }
    m_lastScanning = scanning;
    // The staging hook opens the user-caches sheet at most once per view. It fires only when a
    // scan has just finished while the page is visible and the flag is set.
    if (scanning || !isVisible() || m_didAutoOpenCleanup ||
        !AppEnvironment::stagingFlag("TARNIVALE_SNAPSHOT_SYSDATA_CLEANUP")) {
        return;
    }
    const auto& list = m_state.systemDataContributors();
    auto found = std::find_if(list.begin(), list.end(), [](const auto& c) { return c.id == "user-caches"; });
    if (found != list.end()) {
        m_didAutoOpenCleanup = true;
        openCleanup(*found);
    }
}

void SystemDataView::scrollToContributors() {
    if (QWidget* canvas = m_scroll->widget()) {
        // Activating the layout first brings the slot's position up to date before its y offset is
        // mapped into the canvas.
        canvas->layout()->activate();
        m_scroll->verticalScrollBar()->setValue(m_contributorsSlot->parentWidget()->mapTo(canvas, QPoint(0, 0)).y());
    }
}

// Actions.

void SystemDataView::openCleanup(const SystemDataContributor& contributor) {
    // While m_sheet is set, further requests are ignored; the sheet deletes itself when closed.
    if (m_sheet) {
        return;
    }
    auto* sheet = new SystemDataCleanupSheet(m_state, contributor, this);
    sheet->setObjectName(QStringLiteral("cleanupSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    sheet->open();
}

void SystemDataView::locate(const SystemDataContributor& contributor) {
    // The row only offers this button when findNode succeeded at build time, but the tree may have
    // changed since, so a missing node does nothing.
    const FileNode::Ptr node = m_state.findNode(contributor.path);
    if (!node) {
        return;
    }
    // Switching the section replaces this page (later, once control is back in the event loop).
    m_state.setSection(AppState::Section::analysis);
    // A directory is opened itself; a file opens its parent with the file selected. A file whose
    // parent has expired only switches the section.
    if (node->isDirectory) {
        m_state.goTo(node);
    } else if (FileNode::Ptr parent = node->parent.lock()) {
        m_state.goTo(parent);
        m_state.setSelectedNode(node);
    }
}

// Header and scanning card.

QWidget* SystemDataView::headerTrailing(QWidget* parent) {
    // While scanning it shows a spinner, the completed/total count and a cancel button; otherwise
    // it shows a rescan button. The total is shown as at least 1, so an unknown total reads 0/1.
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    if (m_state.systemDataScanning()) {
        const auto& progress = m_state.systemDataProgress();
        row->addWidget(new Spinner(14, w));
        row->addWidget(Widgets::label(
            qs(L10n::format("扫描中 %@/%@", {std::to_string(progress.completed),
                                             std::to_string(std::max<std::int64_t>(progress.total, 1))})),
            AppFont::make(10.5), Theme::secondary(), w));
        auto* cancel = new QPushButton(qs(L10n::t("取消")), w);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setFont(AppFont::make(10.5));
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [this] {
            // The token may be null, and then the click does nothing.
            if (const auto& token = m_state.systemDataCancellation()) {
                token->cancel();
            }
        });
        row->addSpacing(5);
        row->addWidget(cancel);
    } else {
        auto* rescan = new StyledButton(qs(L10n::t("重新扫描")), SecondaryButtonStyle{true}, w);
        rescan->setObjectName(QStringLiteral("rescanButton"));
        rescan->setSymbol("arrow.clockwise");
        connect(rescan, &QAbstractButton::clicked, this, [this] { m_state.scanSystemData(true); });
        row->addWidget(rescan);
    }
    return w;
}

QWidget* SystemDataView::makeScanningCard(QWidget* parent) {
    const auto& progress = m_state.systemDataProgress();
    const std::int64_t total = std::max<std::int64_t>(progress.total, 1);
    auto* card = namedCard("scanningCard", 12, 6, parent);
    auto* column = card->contentLayout();
    auto* row = new QHBoxLayout();
    // Names the location being measured, or a preparing text before the first one.
    row->addWidget(Widgets::label(progress.currentTitle.empty()
                                      ? qs(L10n::t("准备扫描…"))
                                      : qs(L10n::format("正在统计：%@", {progress.currentTitle})),
                                  AppFont::make(10.5, Weight::medium), Theme::label(), card));
    row->addStretch(1);
    row->addWidget(Widgets::label(qs(std::to_string(progress.completed) + "/" + std::to_string(total)),
                                  AppFont::make(9.5, Weight::regular, Design::rounded), Theme::secondary(), card));
    column->addLayout(row);
    // The fraction uses the raw total, so a zero total gives an empty bar while the label shows it
    // as 1. For example, 3 of 12 done gives 0.25.
    const double fraction =
        progress.total >= 1 ? static_cast<double>(progress.completed) / static_cast<double>(progress.total) : 0.0;
    column->addWidget(
        new ShareBar(0, fraction, Theme::accent(), Theme::withOpacity(Theme::label(), 0.08), QSize(0, 5), card));
    return card;
}

// Snapshots.

QWidget* SystemDataView::makeSnapshotsCard(QWidget* parent) {
    const auto& snapshots = m_state.systemDataSnapshots();
    auto* card = namedCard("snapshotsCard", 16, 9, parent);
    auto* column = card->contentLayout();
    auto* head = new QHBoxLayout();
    head->setSpacing(7);
    head->addWidget(Widgets::symbol("camera.aperture", 12, Theme::teal(), card));
    head->addWidget(text(L10n::t("APFS 本地快照"), AppFont::make(12.5, Weight::semibold), Theme::label(), card));
    // The count capsule appears only when there is at least one snapshot.
    if (!snapshots.empty()) {
        auto* count =
            quietCapsule(qs(std::to_string(snapshots.size())), AppFont::make(9.5, Weight::medium), QSizeF(5, 1), card);
        count->setObjectName(QStringLiteral("snapshotCount"));
        head->addWidget(count);
    }
    head->addStretch(1);
    auto* settings = Widgets::textButton(qs(L10n::t("Time Machine 设置")), AppFont::make(9.5), Theme::accent(), card);
    connect(settings, &QAbstractButton::clicked, this, [] { DesktopServices::openUrl(timeMachineSettings); });
    head->addWidget(settings);
    column->addLayout(head);

    // With no snapshots the card ends at the empty text, without the note or any rows.
    if (snapshots.empty()) {
        column->addWidget(text(L10n::t("未发现本地快照。"), AppFont::make(10), Theme::tertiary(), card));
        return card;
    }
    // clang-format off
    const std::string note = L10n::t("这些快照可能占用大量空间，也会被 macOS 计入 APFS 的可清除空间。系统更新快照通常不可手动删除；Time Machine 本地快照会由系统在空间紧张时自动回收。");
    // clang-format on
    column->addWidget(wrapped(qs(note), AppFont::make(10), Theme::secondary(), card));
    // At most listedSnapshots rows: 9 snapshots give 6 rows and a line counting the 3 others.
    const std::size_t listed = std::min(snapshots.size(), SD::listedSnapshots);
    for (std::size_t i = 0; i < listed; ++i) {
        const LocalSnapshot& snapshot = snapshots[i];
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("snapshot"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(7);
        line->addWidget(Widgets::symbol("clock.arrow.circlepath", 9, Theme::tertiary(), row));
        auto* kind = Widgets::label(translated(snapshot.kind), AppFont::make(9.5, Weight::medium), Theme::label(), row);
        // A fixed width lines the names up across rows; the name takes the remaining width and is
        // elided in the middle.
        kind->setFixedWidth(120);
        line->addWidget(kind);
        line->addWidget(new ElidedLabel(oneLine(snapshot.name), Qt::ElideMiddle,
                                        AppFont::make(9, Weight::regular, Design::monospaced), Theme::tertiary(), row),
                        1);
        column->addWidget(row);
    }
    if (snapshots.size() > SD::listedSnapshots) {
        auto* more =
            Widgets::label(qs(L10n::format("…另有 %@ 个", {Count::plain(snapshots.size() - SD::listedSnapshots)})),
                           AppFont::make(9), Theme::tertiary(), card);
        more->setObjectName(QStringLiteral("moreSnapshots"));
        column->addWidget(more);
    }
    return card;
}

// Contributors.

QWidget* SystemDataView::contributorsContent(QWidget* parent) {
    const auto& list = m_state.systemDataContributors();
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* head = new QHBoxLayout();
    // The parts of the heading wrap where the page is narrow, as the note does.
    head->addWidget(Widgets::wordWrapLabel(qs(L10n::t("System Data 明细")), AppFont::make(12.5, Weight::semibold),
                                           Theme::label(), w));
    // The source count follows showMissing, so it matches the rows shown below.
    auto* sources =
        Widgets::wordWrapLabel(qs(L10n::format("%@ 个来源", {Count::plain(SD::visibleCount(list, m_showMissing))})),
                               AppFont::make(9.5), Theme::tertiary(), w);
    sources->setObjectName(QStringLiteral("sourceCount"));
    head->addWidget(sources);
    // The toggle exists only when some location is not present; otherwise it would change nothing.
    if (SD::missingCount(list) >= 1) {
        auto* toggle = new QCheckBox(qs(L10n::t("显示不存在项")), w);
        toggle->setObjectName(QStringLiteral("showMissing"));
        toggle->setFont(AppFont::make(9));
        toggle->setChecked(m_showMissing);
        connect(toggle, &QCheckBox::toggled, this, &SystemDataView::setShowMissing);
        head->addWidget(toggle);
    }
    head->addStretch(1);
    // The total covers every location, shown or hidden, and adds nested paths as they stand, hence
    // the overlap note beneath it.
    auto* total = Widgets::wordWrapLabel(qs(L10n::format("已统计 %@", {formattedBytesShort(SD::measuredTotal(list))})),
                                         AppFont::make(10, Weight::semibold, Design::rounded), Theme::secondary(), w);
    total->setObjectName(QStringLiteral("measuredTotal"));
    head->addWidget(total);
    column->addLayout(head);
    auto* overlapNote = text(L10n::t("部分路径相互包含（例如用户缓存与 Homebrew 缓存），合计不能简单相加。"),
                             AppFont::make(9.5), Theme::tertiary(), w);
    overlapNote->setWordWrap(true);
    column->addWidget(overlapNote);

    // The largest size is taken over the whole list rather than per group, so bars compare across
    // groups.
    const std::int64_t largest = SD::maxSize(list);
    // Group headings are upper-cased with the rules of the interface language.
    const QLocale locale(qs(L10n::effectiveCode()));
    for (const auto& group : SD::grouped(list, m_showMissing)) {
        auto* box = new QWidget(w);
        box->setObjectName(QStringLiteral("group:") + qs(group.category));
        auto* groupColumn = new QVBoxLayout(box);
        groupColumn->setContentsMargins(0, 4, 0, 0);
        groupColumn->setSpacing(5);
        groupColumn->addWidget(Widgets::label(locale.toUpper(translated(group.category)),
                                              AppFont::make(9.5, Weight::semibold), Theme::tertiary(), box));
        for (const auto& contributor : group.locations) {
            groupColumn->addWidget(contributorRow(contributor, largest, box));
        }
        column->addWidget(box);
    }
    return w;
}

QWidget* SystemDataView::contributorRow(const SystemDataContributor& contributor, std::int64_t largest,
                                        QWidget* parent) {
    auto* row = new RoundedBox(8, Theme::panel(), Theme::withOpacity(Theme::separator(), 0.35), 0.6, parent);
    row->setObjectName(QStringLiteral("contributor:") + qs(contributor.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(10);
    // Tint and symbol come from the category text; a text outside the table gets the system
    // category and the gear symbol.
    const QColor tint = Theme::categoryColor(SD::category(contributor.category));
    line->addWidget(new SymbolTile(std::string(SD::icon(contributor.category)), 11, tint, 24, 6, 0.1, row));

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(5);
    titleLine->addWidget(
        Widgets::label(qs(SD::localizedTitle(contributor)), AppFont::make(10.5, Weight::medium), Theme::label(), row));
    titleLine->addWidget(new RiskBadge(contributor.safety, true, row));
    if (contributor.requiresAdmin) {
        auto* admin = quietCapsule(qs(L10n::t("管理员")), AppFont::make(8.5), QSizeF(4, 1.5), row);
        admin->setObjectName(QStringLiteral("adminBadge"));
        titleLine->addWidget(admin);
    }
    if (contributor.isProtected) {
        auto* lock = Widgets::symbol("lock.fill", 7, Theme::tertiary(), row);
        lock->setObjectName(QStringLiteral("lockBadge"));
        titleLine->addWidget(lock);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    auto* path = new ElidedLabel(oneLine(SD::displayPath(contributor.path, m_home)), Qt::ElideMiddle,
                                 AppFont::make(9, Weight::regular, Design::monospaced), Theme::tertiary(), row);
    path->setObjectName(QStringLiteral("path"));
    texts->addWidget(path);
    texts->addWidget(
        Widgets::wordWrapLabel(qs(SD::localizedExplanation(contributor)), AppFont::make(9.5), Theme::secondary(), row));
    line->addLayout(texts, 1);
    line->addSpacing(8);

    auto* sizes = new QVBoxLayout();
    sizes->setSpacing(2);
    auto* size = Widgets::label(qs(SD::sizeText(contributor, m_state.systemDataScanning())),
                                AppFont::make(10.5, Weight::semibold, Design::rounded), Theme::label(), row);
    size->setObjectName(QStringLiteral("size"));
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizes->addWidget(size, 0, Qt::AlignRight);
    // The bar is 100 points wide and barFillWidth is given that width, so a location half the
    // largest size fills 50.
    auto* bar = new ShareBar(SD::barFillWidth(contributor.size, largest, 100), std::nullopt,
                             Theme::withOpacity(Theme::safetyColor(contributor.safety), 0.65),
                             Theme::withOpacity(Theme::label(), 0.05), QSize(100, 4), row);
    bar->setObjectName(QStringLiteral("bar"));
    sizes->addWidget(bar, 0, Qt::AlignRight);
    line->addLayout(sizes);

    // Cleanup is offered only for locations that can be opened in Finder, are not protected and
    // are not the trash.
    if (contributor.canOpenInFinder && !contributor.isProtected && contributor.id != "trash") {
        auto* clean = new IconButton("trash", "查看子项并清理", Theme::secondary(), row);
        clean->setObjectName(QStringLiteral("cleanButton"));
        connect(clean, &QAbstractButton::clicked, this, [this, contributor] { openCleanup(contributor); });
        line->addWidget(clean);
    }
    auto* reveal = new IconButton("folder", "在 Finder 中显示", Theme::secondary(), row);
    reveal->setObjectName(QStringLiteral("revealButton"));
    // The reveal button appears on every row, whether or not the location exists.
    connect(reveal, &QAbstractButton::clicked, this,
            [p = contributor.path] { DesktopServices::revealInFileManager(p); });
    line->addWidget(reveal);
    // The locate button appears only while the scan tree has a node for this path; rootNodeChanged
    // schedules a rebuild of this list to keep that current.
    if (m_state.findNode(contributor.path)) {
        auto* locateButton = new IconButton("chart.pie", "在空间分析中定位", Theme::secondary(), row);
        locateButton->setObjectName(QStringLiteral("locateButton"));
        connect(locateButton, &QAbstractButton::clicked, this, [this, contributor] { locate(contributor); });
        line->addWidget(locateButton);
    }
    return row;
}

} // namespace qnt
