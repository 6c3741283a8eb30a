/*
 * Hosts the extensions page: a header with counts and the rescan button, a read-only banner and
 * five cards in a scrolling column, all driven by state held here. scan and the toggle setters
 * change that state and emit inventoryChanged, which rebuilds the header here and each card in its
 * own slot; loadBTM does the same for the BTM records through btmChanged. Callers never build the
 * cleanup dialog or the guide sheet: they set an optional item, and the matching sync method
 * opens, retitles or closes the window to match. showEvent starts the first read.
 */
#include "views/extensions/ExtensionsView.h"

#include "app/AppEnvironment.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/extensions/BTMCard.h"
#include "views/extensions/BackgroundItemsCard.h"
#include "views/extensions/KernelExtensionsCard.h"
#include "views/extensions/LoginItemsCard.h"
#include "views/extensions/RowText.h"
#include "views/extensions/SystemExtensionGuideSheet.h"
#include "views/extensions/SystemExtensionsCard.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace qnt {

namespace {

using AppFont::Design;
using AppFont::Weight;

// A count chip shows the number in a larger rounded face beside its title, which is formatted with
// the same count, on an 8% wash of the chip's colour.
QWidget* summaryChip(std::size_t value, const char* title, const QColor& color, QWidget* parent) {
    auto* chip = new RoundedBox(7, Theme::withOpacity(color, 0.08), parent);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    const Count count = Count::plain(value);
    row->addWidget(Widgets::label(qs(count.text()), AppFont::make(11, Weight::semibold, Design::rounded), color, chip));
    row->addWidget(Widgets::label(qs(L10n::format(title, {count})), AppFont::make(9), Theme::tertiary(), chip));
    return chip;
}

} // namespace

std::string ExtensionsView::PendingCleanup::id() const {
    // The prefix keeps a launch item and a BTM record with the same id apart, for example "bg:x"
    // and "btm:x".
    if (const auto* background = std::get_if<BackgroundItem>(&item)) {
        return "bg:" + background->id;
    }
    return "btm:" + std::get<BTMItem>(item).id;
}

std::string ExtensionsView::PendingCleanup::title() const {
    if (const auto* background = std::get_if<BackgroundItem>(&item)) {
        return L10n::format("清理启动项 %@？", {oneLineText(background->label)});
    }
    return L10n::format("清理 %@ 的关联文件？", {oneLineText(std::get<BTMItem>(item).name)});
}

ExtensionsView::ExtensionsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    Widgets::fillBackground(this, Theme::background());

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(20, 14, 20, 14);
    page->addWidget(m_header);
    page->addWidget(Widgets::divider(Qt::Horizontal, this));

    auto* body = new QWidget(this);
    page->addWidget(body, 1);
    // centeredScrollingColumn returns the inner host, so the scroll area it builds inside body is
    // looked up afterwards: scrollToBTM needs its widget and scroll bar.
    QWidget* host = Widgets::centeredScrollingColumn(body, 1060, QMargins(20, 20, 20, 20));
    m_scroll = body->findChild<QScrollArea*>();
    m_scroll->setObjectName(QStringLiteral("scrollArea"));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(readOnlyBanner(host));
    // Each card takes the page by reference and reads its state. The BTM card is also kept as a
    // member, because scrollToBTM measures its position.
    auto* systemExtensions = new SystemExtensionsCard(*this, host);
    auto* kernelExtensions = new KernelExtensionsCard(*this, host);
    auto* backgroundItems = new BackgroundItemsCard(*this, host);
    m_btmCard = new BTMCard(*this, host);
    auto* loginItems = new LoginItemsCard(host);
    for (QWidget* card :
         std::initializer_list<QWidget*>{systemExtensions, kernelExtensions, backgroundItems, m_btmCard, loginItems}) {
        column->addWidget(card);
    }
    column->addStretch(1);

    // The cards connected to inventoryChanged in their constructors above, and Qt calls slots in
    // connection order, so on each emit the cards rebuild before the header. The direct call gives
    // the header its first content.
    connect(this, &ExtensionsView::inventoryChanged, this, &ExtensionsView::rebuildHeader);
    rebuildHeader();
}

ExtensionsView::~ExtensionsView() = default;

void ExtensionsView::rebuildHeader() {
    // The counts go above the rescan button where even those two do not fit side by side.
    ReflowRow* content =
        Widgets::pageHeader(qs(L10n::t("系统扩展与后台项目")),
                            qs(L10n::t("系统扩展、内核扩展、LaunchAgents / Daemons 和 App 内置登录项")), m_header);

    // The header is built anew each time instead of updating labels. The old content is discarded
    // from the layout at the end and the new one placed, so the counts, the spinner and the
    // button's enabled state always match the current state.
    auto* controls = new ReflowRow(content);
    controls->setSpacing(12, 10);
    auto* chips = new QWidget(controls);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(12);
    // Plain digits, also above a thousand: the chips are counts, not amounts.
    const auto chip = [chipRow, chips](std::size_t value, const char* title, const QColor& color) {
        chipRow->addWidget(summaryChip(value, title, color, chips), 0, Qt::AlignVCenter);
    };
    chip(m_result.systemExtensions.size(), "系统扩展", Theme::accent());
    chip(m_result.kernelExtensions.size(), "第三方 kext", Theme::warning());
    // The background chip counts non-Apple items whatever showApple says, so ticking the Apple box
    // changes the card's count capsule but not this chip.
    chip(std::size_t(nonAppleBackgroundCount()), "后台项目", Theme::teal());
    controls->addPart(chips);
    auto* actions = new QWidget(controls);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(12);
    // While a read is in flight, a spinner shows and rescan is disabled; the rebuild that follows
    // the result enables it again.
    if (m_isScanning) {
        actionRow->addWidget(new Spinner(14, actions), 0, Qt::AlignVCenter);
    }
    auto* rescan = new StyledButton(qs(L10n::t("重新扫描")), SecondaryButtonStyle{true}, actions);
    rescan->setObjectName(QStringLiteral("rescan"));
    rescan->setSymbol("arrow.clockwise");
    rescan->setEnabled(!m_isScanning);
    connect(rescan, &QAbstractButton::clicked, this, &ExtensionsView::scan);
    actionRow->addWidget(rescan, 0, Qt::AlignVCenter);
    controls->addPart(actions);
    content->addPart(controls);
    Widgets::discard(m_headerLayout, m_headerContent);
    m_headerContent = content;
    Widgets::place(m_headerLayout, m_headerContent);
}

QWidget* ExtensionsView::readOnlyBanner(QWidget* parent) {
    auto* banner = new RoundedBox(9, Theme::withOpacity(Theme::warning(), 0.07), parent);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(Widgets::symbol("lock.shield.fill", 11, Theme::warning(), banner));
    // clang-format off
    const QString notice = qs(L10n::t("此页只读。系统扩展、登录项和内核扩展由 macOS 管理；为了避免破坏系统，QNTarnivale 不直接删除或停用它们。"));
    // clang-format on
    row->addWidget(note(notice, AppFont::make(10), Theme::secondary(), {}, banner), 1);
    // The notice takes the stretch, so the settings link keeps its natural width at the row's end;
    // the link only opens the settings pane.
    auto* link = Widgets::textButton(qs(L10n::t("打开登录项与扩展设置")), AppFont::make(10), Theme::accent(), banner);
    connect(link, &QAbstractButton::clicked, this, [] { openLoginItemsSettings(); });
    row->addWidget(link);
    return banner;
}

void ExtensionsView::setShowApple(bool value) {
    // Emitting only on a change keeps a repeated value from rebuilding the header and every card.
    if (value != m_showApple) {
        m_showApple = value;
        emit inventoryChanged();
    }
}

void ExtensionsView::setShowUnloadedKexts(bool value) {
    if (value != m_showUnloadedKexts) {
        m_showUnloadedKexts = value;
        emit inventoryChanged();
    }
}

void ExtensionsView::setPendingCleanup(std::optional<PendingCleanup> value) {
    // An empty value closes the dialog; a value opens one, or retitles the open one for the new
    // item.
    m_pendingCleanup = std::move(value);
    syncCleanupDialog();
}

void ExtensionsView::setGuideItem(std::optional<SystemExtensionInfo> value) {
    m_guideItem = std::move(value);
    syncGuideSheet();
}

std::vector<BackgroundItem> ExtensionsView::backgroundItems() const {
    // A fresh copy is built on every call, in result order. For example, with showApple off, items
    // [A (Apple), B, C (Apple)] give [B].
    std::vector<BackgroundItem> items;
    std::copy_if(m_result.backgroundItems.begin(), m_result.backgroundItems.end(), std::back_inserter(items),
                 [this](const BackgroundItem& item) { return m_showApple || !item.isApple; });
    return items;
}

int ExtensionsView::nonAppleBackgroundCount() const {
    return int(std::count_if(m_result.backgroundItems.begin(), m_result.backgroundItems.end(),
                             [](const BackgroundItem& item) { return !item.isApple; }));
}

std::vector<KernelExtensionInfo> ExtensionsView::visibleKernelExtensions() const {
    std::vector<KernelExtensionInfo> items;
    std::copy_if(m_result.kernelExtensions.begin(), m_result.kernelExtensions.end(), std::back_inserter(items),
                 [this](const KernelExtensionInfo& item) { return m_showUnloadedKexts || item.isLoaded; });
    return items;
}

void ExtensionsView::scan() {
    // Each read gets its own token, and the callback applies its result only if no later scan has
    // started. Example: scans with tokens 1 and 2 overlap; result 1 arrives while m_generation is
    // 2 and is dropped, so isScanning stays set until result 2 lands.
    const std::int64_t token = ++m_generation;
    m_isScanning = true;
    // Emitted before the read starts, so the header shows its spinner and the cards their waiting
    // rows.
    emit inventoryChanged();
    m_state.readExtensionInventory(this, [this, token](ExtensionScanResult result) {
        if (token != m_generation) {
            return;
        }
        m_result = std::move(result);
        m_isScanning = false;
        // m_hasScanned stops showEvent from starting another read on later shows.
        m_hasScanned = true;
        emit inventoryChanged();
    });
}

void ExtensionsView::loadBTM() {
    m_btmLoading = true;
    // The old error clears at once, but the old records stay until a read succeeds, so a failure
    // shows its message next to the last good list.
    m_btmError.reset();
    emit btmChanged();
    m_state.readBTMRecords(this, [this](AppState::BTMReadOutcome outcome) {
        if (outcome.error) {
            m_btmError = std::move(outcome.error);
        } else {
            m_btmItems = std::move(outcome.items);
        }
        m_btmLoading = false;
        emit btmChanged();
    });
}

void ExtensionsView::openAppCleanup(const std::optional<std::string>& path) {
    if (path) {
        const auto& apps = m_state.apps();
        auto it = std::find_if(apps.begin(), apps.end(),
                               [&](const InstalledApp& app) { return app.url == *path || app.bundleID == *path; });
        if (it != apps.end()) {
            m_state.selectApp(*it);
        }
    }
    // The apps page is shown even with no path or no match; in that case selectApp is not called.
    m_state.setSection(AppState::Section::apps);
}

void ExtensionsView::openLoginItemsSettings() {
    DesktopServices::openUrl(loginItemsSettingsURL);
}

QWidget* ExtensionsView::cardHeader(const char* icon, const char* title, std::int64_t count, QWidget* trailing,
                                    QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(7);
    row->addWidget(Widgets::symbol(icon, 11, Theme::accent(), w));
    row->addWidget(Widgets::label(translated(title), AppFont::make(12, Weight::semibold), Theme::label(), w));
    auto* countCapsule = new CapsuleLabel(QString::number(count), AppFont::make(9), quietCapsule(), w);
    countCapsule->setObjectName(QStringLiteral("count"));
    row->addWidget(countCapsule);
    row->addStretch(1);
    // The trailing widget, such as a card's check box, is reparented into the row, so the caller
    // may create it under any parent.
    if (trailing) {
        trailing->setParent(w);
        row->addWidget(trailing);
    }
    return w;
}

QCheckBox* ExtensionsView::checkBox(const QString& text, double size, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setFont(AppFont::make(size));
    box->setChecked(checked);
    return box;
}

QWidget* ExtensionsView::waitingRow(const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(new Spinner(12, w));
    row->addWidget(Widgets::label(text, AppFont::make(10), Theme::secondary(), w));
    row->addStretch(1);
    return w;
}

CapsuleLabel::Look ExtensionsView::quietCapsule() {
    return {Theme::tertiary(), Theme::withOpacity(Theme::label(), 0.06), {4, 1}};
}

CapsuleLabel::Look ExtensionsView::stateCapsule(const QColor& text, const QColor& fill) {
    // The state badge fills at 10% of the given colour; the quiet capsule above uses a 6% wash of
    // the label colour.
    return {text, Theme::withOpacity(fill, 0.1), {5, 1.5}};
}

QLabel* ExtensionsView::note(const QString& text, const QFont& font, const QColor& color, const QMargins& margins,
                             QWidget* parent) {
    auto* label = Widgets::label(text, font, color, parent);
    label->setWordWrap(true);
    label->setContentsMargins(margins);
    return label;
}

QWidget* ExtensionsView::emptyRow(const char* title, const QString& message, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("emptyRow"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    // The title row has no parent yet; addLayout below takes it into the column.
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    titleRow->addWidget(Widgets::symbol("checkmark.circle", 11, Theme::tertiary(), w));
    titleRow->addWidget(
        Widgets::label(translated(title), AppFont::make(10.5, Weight::semibold), Theme::secondary(), w));
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    column->addWidget(note(message, AppFont::make(9.5), Theme::tertiary(), {}, w));
    return w;
}

void ExtensionsView::syncCleanupDialog() {
    // A closed dialog deletes itself only on a later turn of the event loop: it is let go of at
    // once, so that a cleanup asked for before then gets a dialog of its own instead of one that
    // is no longer shown.
    if (!m_pendingCleanup) {
        if (QMessageBox* closing = m_cleanupDialog) {
            m_cleanupDialog = nullptr;
            closing->close();
        }
        return;
    }
    // The title is computed even when a dialog is already open, because a second request replaces
    // the item and the heading must follow it.
    const QString title = qs(m_pendingCleanup->title());
    if (!m_cleanupDialog) {
        QMessageBox* box = Widgets::alert(title, title, this);
        box->setObjectName(QStringLiteral("cleanupDialog"));
        // With delete-on-close, the QPointer clears itself once the box is gone. open() with
        // window modality blocks the page's window without a nested event loop.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setInformativeText(qs(L10n::t("只会清理关联的 plist；应用本体、系统扩展和 BTM 数据库本身不会被删除。")));
        QPushButton* manage = box->addButton(qs(L10n::t("在系统设置中管理")), QMessageBox::ActionRole);
        manage->setObjectName(QStringLiteral("manage"));
        QPushButton* cancel = box->addButton(qs(L10n::t("取消")), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancel"));
        // The dialog deletes nothing: its one action opens the settings.
        connect(manage, &QAbstractButton::clicked, this, [] { openLoginItemsSettings(); });
        // A box that was let go of early must not clear the pointer to a newer dialog, so it is
        // compared first. Either way the request is dropped directly, not through
        // setPendingCleanup, so no sync runs from here.
        connect(box, &QMessageBox::finished, this, [this, box] {
            if (m_cleanupDialog == box) {
                m_cleanupDialog = nullptr;
            }
            m_pendingCleanup.reset();
        });
        m_cleanupDialog = box;
        box->open();
        return;
    }
    // An open dialog is reused, and only its window title and heading change; the informative text
    // is the same for both item kinds.
    m_cleanupDialog->setWindowTitle(title);
    Widgets::setAlertHeading(m_cleanupDialog, title);
}

void ExtensionsView::syncGuideSheet() {
    if (m_guideSheet) {
        // Another extension's guide replaces the open one; none closes it.
        m_guideSheet->disconnect(this);
        m_guideSheet->close();
        m_guideSheet = nullptr;
    }
    if (!m_guideItem) {
        return;
    }
    auto* sheet = new SystemExtensionGuideSheet(*m_guideItem, this);
    sheet->setObjectName(QStringLiteral("guideSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the sheet in any way clears the item, so choosing the same extension again opens a
    // new sheet.
    connect(sheet, &QDialog::finished, this, [this] { m_guideItem.reset(); });
    m_guideSheet = sheet;
    sheet->open();
}

void ExtensionsView::scrollToBTM() {
    QWidget* canvas = m_scroll->widget();
    // The card's top in the scroll widget's coordinates is the scroll offset that puts it at the
    // top of the view. It is clamped because near the end of the page the bar cannot reach that
    // far.
    const int top = m_btmCard->mapTo(canvas, QPoint(0, 0)).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    bar->setValue(std::clamp(top, bar->minimum(), bar->maximum()));
}

void ExtensionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows the application requests go further; spontaneous shows from the window system,
    // such as restoring a minimised window, stop here.
    if (event->spontaneous()) {
        return;
    }
    m_state.loadApps(false);
    if (AppEnvironment::stagingFlag(showUnloadedVariable)) {
        setShowUnloadedKexts(true);
    }
    // The result survives later shows, so only the rescan button reads again.
    if (!m_hasScanned) {
        scan();
    }
    // The staged BTM file loads the records without the user asking, but not while records exist
    // or a read is running.
    if (AppEnvironment::stagingPresent(btmFileVariable) && m_btmItems.empty() && !m_btmLoading) {
        loadBTM();
    }
    if (AppEnvironment::stagingFlag(scrollToBTMVariable)) {
        // The scroll runs three seconds later, after the cards above have had time to fill. Using
        // the page as context cancels the call if the page is destroyed first.
        QTimer::singleShot(3000, this, &ExtensionsView::scrollToBTM);
    }
}

} // namespace qnt
