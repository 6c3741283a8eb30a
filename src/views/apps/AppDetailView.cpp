/*
 * Builds the uninstall page for one application and keeps it current: a header, a banner for
 * system applications, three stat cards, the leftover section and a footer with the selection
 * summary and buttons. The constructor builds each part once and keeps pointers to the widgets
 * that change. The refresh methods rewrite only those widgets, each one triggered by an AppState
 * signal for leftovers, loading, selection, running applications or deletion. Static helpers work
 * out the bundle entry, the related entries, byte totals and the highest selected risk from the
 * leftovers list. Deletion goes through two sheets, each open at most once at a time, whose
 * callbacks hand the ticked items to the state.
 */
#include "views/apps/AppDetailView.h"

#include "app/AppEnvironment.h"
#include "l10n/Formatters.h"
#include "model/SharedBlocks.h"
#include "views/apps/DeleteConfirmationSheet.h"
#include "views/apps/LeftoverSection.h"
#include "views/apps/StatCard.h"
#include "views/controls/AppIconView.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/PathButton.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/SelectionSummary.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/PathActions.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace qnt {

namespace {

using AppFont::Weight;

// Staging flag read through AppEnvironment::stagingFlag. When it is set, the page opens the
// uninstall confirmation without a click: two seconds after its first show, and once when a load
// finishes.
constexpr const char* kSnapshotConfirm = "TARNIVALE_SNAPSHOT_CONFIRM";

// A one-line label that shortens its text in the middle to its width and can still be
// selected with the mouse (what is selected is what shows).
class SelectableElidedLabel : public QLabel {
public:
    // Keeps the whole text in m_full and shows it whole in the tooltip. Plain-text format keeps
    // any markup-like characters literal.
    SelectableElidedLabel(QString text, const QFont& font, const QColor& color, QWidget* parent)
        : QLabel(parent), m_full(std::move(text)) {
        setFont(font);
        Widgets::setColor(this, color);
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Fixed vertically so the label stays one line high whatever width it gets.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        Widgets::setPlainToolTip(this, m_full);
        elide();
    }
    // The tooltip gets the full text, and the shown text is elided again to the current width.
    void setFullText(const QString& text) {
        m_full = text;
        Widgets::setPlainToolTip(this, text);
        elide();
    }
    // Lets the layout shrink the label to 20 pixels, so it gives up width before its neighbours
    // do.
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }
    // Prefers the full text's width, rounded up, plus 2 pixels of slack, so with enough room the
    // middle elision leaves the text whole.
    QSize sizeHint() const override {
        return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 2, QLabel::sizeHint().height());
    }

protected:
    // The shown text depends on the width, so every resize elides again.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // The label's own text becomes the elided form, which is why a mouse selection copies only the
    // visible characters.
    void elide() { setText(elided(QFontMetricsF(font()), m_full, Qt::ElideMiddle, width())); }
    QString m_full;
};

} // namespace

// Returns the first appBundle entry and ignores any later one. Returns nullopt for an empty list
// or when there is no bundle.
std::optional<LeftoverItem> AppDetailView::bundleItem(const std::vector<LeftoverItem>& leftovers) {
    for (const auto& item : leftovers) {
        if (item.kind == LeftoverKind::appBundle) {
            return item;
        }
    }
    return std::nullopt;
}

// Keeps the original order and every non-bundle entry, whatever its risk.
std::vector<LeftoverItem> AppDetailView::relatedItems(const std::vector<LeftoverItem>& leftovers) {
    std::vector<LeftoverItem> related;
    std::copy_if(leftovers.begin(), leftovers.end(), std::back_inserter(related),
                 [](const LeftoverItem& item) { return item.kind != LeftoverKind::appBundle; });
    return related;
}

std::int64_t AppDetailView::relatedBytes(const std::vector<LeftoverItem>& leftovers) {
    // What the related files take beside the application's card: a file they share with the
    // bundle, or with each other, is counted once, where it is counted first.
    std::vector<SharedBlocks::Part> bundle;
    std::vector<SharedBlocks::Part> all;
    for (const auto& item : leftovers) {
        if (item.kind == LeftoverKind::appBundle) {
            // Each part points at its item's linked field, so the leftovers vector must stay alive
            // and unchanged until the distinct calls below finish.
            bundle.push_back({item.size, &item.linked});
        }
    }
    // Bundle parts come first in all, so blocks shared with the bundle are taken by the bundle.
    all = bundle;
    for (const auto& item : leftovers) {
        if (item.kind != LeftoverKind::appBundle) {
            all.push_back({item.size, &item.linked});
        }
    }
    // Subtracting the bundle's own distinct total leaves what the related files add. For example,
    // 120 for all and 100 for the bundle shows 20.
    return SharedBlocks::distinct(all) - SharedBlocks::distinct(bundle);
}

std::int64_t AppDetailView::safeBytes(const std::vector<LeftoverItem>& leftovers) {
    std::vector<SharedBlocks::Part> safe;
    for (const auto& item : leftovers) {
        // The bundle, system-app entries and any risk other than safe are left out. Shared blocks
        // are counted once among the rest.
        if (item.risk == SafetyLevel::safe && !item.isSystemApp && item.kind != LeftoverKind::appBundle) {
            safe.push_back({item.size, &item.linked});
        }
    }
    return SharedBlocks::distinct(safe);
}

SafetyLevel AppDetailView::selectedRisk(const std::vector<LeftoverItem>& selected) {
    SafetyLevel highest = SafetyLevel::safe;
    for (const auto& item : selected) {
        // Relies on SafetyLevel's declared order, so std::max keeps the riskier level.
        highest = std::max(highest, item.risk);
    }
    return highest;
}

QString AppDetailView::permanentTitle(const InstalledApp& app, std::size_t count) {
    // The count goes in as plain digits through Count::plain, not as a formatted number.
    return qs(L10n::format("卸载 %@ 并永久删除选中的 %@ 项", {oneLineText(app.name), Count::plain(count)}));
}

AppDetailView::AppDetailView(AppState& state, InstalledApp app, QWidget* parent)
    : QWidget(parent), m_state(state), m_app(std::move(app)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The scroll area's Window colour is set to the theme background so the area around the
    // content matches the page.
    QScrollArea* scroll = Widgets::verticalScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    QPalette scrollPalette = scroll->palette();
    scrollPalette.setColor(QPalette::Window, Theme::background());
    scroll->setPalette(scrollPalette);
    auto* content = new QWidget(scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(14);
    stack->addWidget(buildHeader());
    if (m_app.isSystem) {
        stack->addWidget(buildBanner());
    }
    stack->addWidget(buildStats());
    // The section shares the same state and application record. setApp forwards newer records to
    // it.
    m_section = new LeftoverSection(m_state, m_app, content);
    m_section->setObjectName(QStringLiteral("leftoverSection"));
    stack->addWidget(m_section);
    stack->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    column->addWidget(Widgets::divider(Qt::Horizontal, this));
    column->addWidget(buildFooter());

    // Records the loading flag as it is now, so loadingChanged reacts only to a real change from
    // this value.
    m_seenLoading = m_state.leftoversLoading();
    // New leftovers change the stat totals and whether the uninstall-only button has a bundle to
    // act on.
    connect(&m_state, &AppState::leftoversChanged, this, [this] {
        refreshStats();
        refreshFooter();
    });
    connect(&m_state, &AppState::leftoversLoadingChanged, this, [this] {
        loadingChanged();
        refreshFooter();
    });
    // Every tick change rewrites the footer's summary and the enabled state of its buttons.
    connect(&m_state, &AppState::selectedLeftoverIDsChanged, this, [this] {
        refreshFooter();
        // The open confirmation lists what is ticked now, not what was ticked when it opened.
        if (m_confirmSheet) {
            m_confirmSheet->setItems(m_state.selectedLeftoverItems());
        }
    });
    // Only the badge and the quit button depend on which applications are running.
    connect(&m_state, &AppState::runningBundleIDsChanged, this, &AppDetailView::refreshHeader);
    connect(&m_state, &AppState::isDeletingChanged, this, &AppDetailView::refreshFooter);
    // Initial fill: the build methods leave the badge, the cards and the summary unset until these
    // run.
    refreshHeader();
    refreshStats();
    refreshFooter();
}

void AppDetailView::setApp(InstalledApp app) {
    m_app = std::move(app);
    m_name->setText(oneLine(m_app.name));
    // The cast holds because buildHeader always creates m_bundleID as a SelectableElidedLabel.
    static_cast<SelectableElidedLabel*>(m_bundleID)
        ->setFullText(m_app.bundleID.empty() ? qs(L10n::t("无 Bundle ID")) : oneLine(m_app.bundleID));
    m_version->setText(m_app.version.empty() ? QStringLiteral("—") : QStringLiteral("v") + oneLine(m_app.version));
    // The version text may have changed length, so its reserved width is worked out again.
    keepShortVersionWhole();
    m_section->setApp(m_app);
    refreshHeader();
    refreshStats();
}

void AppDetailView::keepShortVersionWhole() {
    // The identifier beside it is shortened in its middle first: a version as short as "v2.1" would
    // otherwise be left an ellipsis alone. A long one still gives way, down to about a dozen characters.
    const QFontMetricsF metrics(m_version->font());
    // Width of a twelve-character sample plus an ellipsis: the most width a long version can
    // reserve.
    const double dozen = metrics.horizontalAdvance(QStringLiteral("v0000.00.00") + QChar(0x2026));
    // Takes the smaller of that cap and the actual text width, rounds up and adds 1. For example,
    // text 30.2 pixels wide against a cap of 80 gives 32.
    m_version->setMinimumWidth(int(std::ceil(std::min(dozen, metrics.horizontalAdvance(m_version->text())))) + 1);
}

bool AppDetailView::isRunning() const {
    // Matches on bundle identifier alone, so records with equal identifiers share one running
    // state.
    return m_state.runningBundleIDs().count(m_app.bundleID) > 0;
}

QWidget* AppDetailView::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // The icon widget carries the shadow's room on its sides.
    row->setSpacing(14 - int(AppIconView::shadowMargins().right()));
    const QMarginsF room = AppIconView::shadowMargins();
    row->addWidget(new AppIconView(m_state.appIcon(m_app.url), 62, true, header), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    // Moves the text column down by the shadow's top margin so the name lines up with the icon's
    // visible top.
    column->setContentsMargins(0, int(room.top()), 0, 0);
    column->setSpacing(4);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(7);
    // Name and version give way, shortened and whole on hover, before the buttons beside them do.
    m_name = Widgets::shrinkingLabel(oneLine(m_app.name), AppFont::make(21, Weight::bold, AppFont::Design::rounded),
                                     Theme::label(), header);
    m_name->setObjectName(QStringLiteral("appName"));
    nameRow->addWidget(m_name);
    m_runningBadge =
        new CapsuleLabel(qs(L10n::t("运行中")), AppFont::make(9, Weight::semibold),
                         {Theme::positive(), Theme::withOpacity(Theme::positive(), 0.12), QSizeF(6, 2)}, header);
    m_runningBadge->setObjectName(QStringLiteral("runningBadge"));
    nameRow->addWidget(m_runningBadge, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    column->addLayout(nameRow);

    auto* idRow = new QHBoxLayout();
    idRow->setSpacing(8);
    // A missing identifier shows a placeholder text rather than an empty label.
    m_bundleID = new SelectableElidedLabel(
        m_app.bundleID.empty() ? qs(L10n::t("无 Bundle ID")) : oneLine(m_app.bundleID),
        AppFont::make(9.5, Weight::regular, AppFont::Design::monospaced), Theme::secondary(), header);
    idRow->addWidget(m_bundleID);
    m_version = Widgets::shrinkingLabel(m_app.version.empty() ? QStringLiteral("—")
                                                              : QStringLiteral("v") + oneLine(m_app.version),
                                        AppFont::make(9.5), Theme::tertiary(), header);
    m_version->setObjectName(QStringLiteral("appVersion"));
    keepShortVersionWhole();
    idRow->addWidget(m_version);
    idRow->addStretch(1);
    column->addLayout(idRow);

    auto* path = new PathButton(oneLine(m_app.url), 1, Theme::tertiary(), header);
    path->setObjectName(QStringLiteral("pathButton"));
    // Clicking the path copies it and shows a notice through the state.
    connect(path, &QAbstractButton::clicked, this, [this] { copyPathWithNotice(m_state, m_app.url); });
    column->addWidget(path);
    row->addLayout(column, 1);
    row->addSpacing(6);

    auto* actions = new QVBoxLayout();
    // Same top offset as the text column, so the buttons line up with the name.
    actions->setContentsMargins(0, int(room.top()), 0, 0);
    actions->setSpacing(6);
    auto* reveal = new StyledButton(qs(L10n::t("在 Finder 中显示")), SecondaryButtonStyle{true}, header);
    reveal->setObjectName(QStringLiteral("revealButton"));
    reveal->setSymbol("folder");
    connect(reveal, &QAbstractButton::clicked, this, [this] { DesktopServices::revealInFileManager(m_app.url); });
    actions->addWidget(reveal, 0, Qt::AlignRight);
    auto* quit = new StyledButton(qs(L10n::t("退出应用")), SecondaryButtonStyle{true}, header);
    quit->setObjectName(QStringLiteral("quitButton"));
    quit->setSymbol("power");
    // The state quits the application. The button hides again through refreshHeader once the
    // running set changes.
    connect(quit, &QAbstractButton::clicked, this, [this] { m_state.quitApp(m_app); });
    m_quit = quit;
    actions->addWidget(quit, 0, Qt::AlignRight);
    actions->addStretch(1);
    row->addLayout(actions);
    return header;
}

// Built only for system applications, so its texts are fixed and nothing refreshes it.
QWidget* AppDetailView::buildBanner() {
    auto* banner = new RoundedBox(9, Theme::withOpacity(Theme::label(), 0.045), this);
    banner->setObjectName(QStringLiteral("systemBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(9);
    row->addWidget(Widgets::symbol("lock.shield.fill", 14, Theme::secondary(), banner));
    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    column->addWidget(
        Widgets::label(qs(L10n::t("系统自带应用")), AppFont::make(10.5, Weight::semibold), Theme::label(), banner));
    auto* note = Widgets::label(qs(L10n::t("QNTarnivale 不会卸载或修改 macOS 随附的应用，仅展示它的关联数据位置。")),
                                AppFont::make(9.5), Theme::secondary(), banner);
    note->setWordWrap(true);
    column->addWidget(note);
    row->addLayout(column, 1);
    return banner;
}

QWidget* AppDetailView::buildStats() {
    auto* stats = new QWidget(this);
    auto* row = new QHBoxLayout(stats);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The order here fixes the indices refreshStats uses: 0 for the bundle, 1 for related files, 2
    // for safe bytes.
    const struct {
        const char* title;
        const char* name;
    } cards[] = {{"应用本体", "bundleStat"}, {"关联文件", "relatedStat"}, {"可安全清理", "safeStat"}};
    for (const auto& [title, name] : cards) {
        auto* card = new StatCard(title, stats);
        // The object names identify each card without relying on its position.
        card->setObjectName(QString::fromLatin1(name));
        m_statCards.push_back(card);
        row->addWidget(card, 1);
    }
    return stats;
}

QWidget* AppDetailView::buildFooter() {
    // The selection's summary beside the buttons, or above them where the pane is too narrow for
    // both: the summary stays whole.
    auto* footer = new ReflowRow(this);
    footer->setObjectName(QStringLiteral("footer"));
    Widgets::fillBackground(footer, Theme::panel());
    footer->layout()->setContentsMargins(16, 10, 16, 10);
    footer->setSpacing(10, 6);

    auto* texts = new QWidget(footer);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // Wrapped only where even a pane of its own is too narrow for them.
    m_systemNote = Widgets::wordWrapLabel(qs(L10n::t("系统应用不可卸载")), AppFont::make(10.5, Weight::medium),
                                          Theme::secondary(), texts);
    // Starts empty. refreshFooter writes the count and bytes.
    m_summary = Widgets::wordWrapLabel(QString(), AppFont::make(11, Weight::semibold), Theme::label(), texts);
    m_summary->setObjectName(QStringLiteral("footerSummary"));
    m_summaryHint = Widgets::wordWrapLabel(qs(L10n::t("项目会移到废纸篓，可从废纸篓恢复")), AppFont::make(9),
                                           Theme::tertiary(), texts);
    m_summaryHint->setObjectName(QStringLiteral("footerHint"));
    column->addWidget(m_systemNote);
    column->addWidget(m_summary);
    column->addWidget(m_summaryHint);
    footer->addPart(texts, Qt::AlignLeft);
    footer->addStretch();

    auto* actions = new QWidget(footer);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Shown only while a deletion runs, when the buttons beside it are hidden.
    m_spinner = new Spinner(14, actions);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_uninstallOnly = new StyledButton(qs(L10n::t("仅卸载应用")), SecondaryButtonStyle{true}, actions);
    m_uninstallOnly->setObjectName(QStringLiteral("uninstallOnlyButton"));
    connect(m_uninstallOnly, &QAbstractButton::clicked, this, &AppDetailView::uninstallOnly);
    row->addWidget(m_uninstallOnly);
    // The green set here is replaced in refreshFooter by the colour of the riskiest ticked item.
    m_trash = new StyledButton(qs(L10n::t("移到废纸篓")), PrimaryButtonStyle{Theme::positive(), true}, actions);
    m_trash->setObjectName(QStringLiteral("trashButton"));
    m_trash->setSymbol("trash");
    connect(m_trash, &QAbstractButton::clicked, this, &AppDetailView::openConfirmation);
    row->addWidget(m_trash);
    auto* permanent = new QToolButton(actions);
    permanent->setObjectName(QStringLiteral("permanentButton"));
    permanent->setText(Symbols::ligature("ellipsis.circle"));
    permanent->setFont(Symbols::font(13));
    Widgets::setPlainToolTip(permanent, qs(L10n::t("永久删除…")));
    permanent->setCursor(Qt::PointingHandCursor);
    // Colours go in as ARGB hex. The disabled state uses the tertiary colour at 40% opacity.
    permanent->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }"
                                            " QToolButton:disabled { color: %2; }")
                                 .arg(Theme::tertiary().name(QColor::HexArgb),
                                      Theme::withOpacity(Theme::tertiary(), 0.4).name(QColor::HexArgb)));
    connect(permanent, &QAbstractButton::clicked, this, &AppDetailView::openPermanent);
    m_permanent = permanent;
    row->addWidget(permanent);
    footer->addPart(actions, Qt::AlignRight);
    return footer;
}

void AppDetailView::refreshHeader() {
    const bool running = isRunning();
    m_runningBadge->setVisible(running);
    m_quit->setVisible(running);
}

void AppDetailView::refreshStats() {
    const auto& leftovers = m_state.leftovers();
    // The first card always shows the application's own size. Its caption depends only on whether
    // it is a system application.
    m_statCards[0]->setValue(qs(formattedBytesShort(m_app.size)), m_app.isSystem ? "系统应用" : "可卸载");
    // The count is already a finished text: the card's look-up gives it back unchanged.
    m_statCards[1]->setValue(qs(formattedBytesShort(relatedBytes(leftovers))),
                             L10n::format("%@ 项", {Count::plain(relatedItems(leftovers).size())}));
    // Safe bytes leave out the bundle and system-application entries, as safeBytes defines.
    m_statCards[2]->setValue(qs(formattedBytesShort(safeBytes(leftovers))), "缓存/日志/状态");
}

void AppDetailView::refreshFooter() {
    const bool system = m_app.isSystem;
    const bool deleting = m_state.isDeleting();
    const bool loading = m_state.leftoversLoading();
    const bool nothingTicked = m_state.selectedLeftoverIDs().empty();
    m_systemNote->setVisible(system);
    m_summary->setVisible(!system);
    m_summaryHint->setVisible(!system);
    // Counted as removed: the items inside a ticked folder go with it.
    m_summary->setText(
        SelectionSummary::items(m_state.selectedLeftoverItems().size(), m_state.selectedLeftoverBytes()));

    m_spinner->setVisible(deleting);
    // The spinner and the buttons never show together. System applications never get buttons.
    const bool buttons = !deleting && !system;
    m_uninstallOnly->setVisible(buttons);
    m_trash->setVisible(buttons);
    // The permanent button also needs the state's permanent-delete setting.
    m_permanent->setVisible(buttons && m_state.permanentDeleteEnabled());
    // Uninstall-only needs a bundle entry among the leftovers. None of the three buttons works
    // while a load runs.
    m_uninstallOnly->setEnabled(bundleItem(m_state.leftovers()).has_value() && !loading);
    m_trash->setEnabled(!nothingTicked && !loading);
    m_permanent->setEnabled(!nothingTicked && !loading);
    // With nothing ticked, selectedRisk returns safe, so the button takes the safe colour.
    m_trash->setButtonStyle(
        PrimaryButtonStyle{Theme::safetyColor(selectedRisk(m_state.selectedLeftoverItems())), true});
}

void AppDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show does this work. Later shows, such as after hiding, return here.
    if (m_appeared) {
        return;
    }
    m_appeared = true;
    m_state.refreshRunningApps();
    // Default ticks only when leftovers are already loaded and not empty and nothing is ticked.
    // Otherwise loadingChanged applies them when the load finishes, and any user ticks are kept.
    if (!m_state.leftoversLoading() && !m_state.leftovers().empty() && m_state.selectedLeftoverIDs().empty()) {
        m_state.selectDefaultLeftovers();
    }
    if (AppEnvironment::stagingFlag(kSnapshotConfirm)) {
        // Tied to this widget, so the timer is dropped if the page is destroyed first.
        QTimer::singleShot(2000, this, &AppDetailView::openConfirmation);
    }
}

void AppDetailView::loadingChanged() {
    const bool loading = m_state.leftoversLoading();
    // Repeated signals with an unchanged value return here. Only the change from loading to loaded
    // goes further.
    if (loading == m_seenLoading) {
        return;
    }
    m_seenLoading = loading;
    if (loading) {
        return;
    }
    if (!m_state.leftovers().empty() && m_state.selectedLeftoverIDs().empty()) {
        m_state.selectDefaultLeftovers();
    }
    // The flag-driven confirmation happens at most once for each page.
    if (m_didSnapshotConfirm || !AppEnvironment::stagingFlag(kSnapshotConfirm)) {
        return;
    }
    m_didSnapshotConfirm = true;
    // Selects the defaults again even if something is ticked, so the confirmation always lists the
    // default set.
    m_state.selectDefaultLeftovers();
    showConfirmSheet();
}

void AppDetailView::openConfirmation() {
    // With nothing ticked, the defaults are ticked first. If even they are empty, showConfirmSheet
    // opens nothing.
    if (m_state.selectedLeftoverIDs().empty()) {
        m_state.selectDefaultLeftovers();
    }
    showConfirmSheet();
}

void AppDetailView::uninstallOnly() {
    // Replaces any selection with the bundle alone, so this confirmation lists only the
    // application itself.
    m_state.selectOnlyAppBundle();
    showConfirmSheet();
}

void AppDetailView::showConfirmSheet() {
    std::vector<LeftoverItem> selected = m_state.selectedLeftoverItems();
    // A second request while a sheet is open is ignored, and so is a request with no ticked items.
    if (selected.empty() || m_confirmSheet) {
        return;
    }
    // The callback captures the state by reference and a copy of the application, not this. The
    // state must outlive the sheet.
    AppState& state = m_state;
    const InstalledApp app = m_app;
    auto* sheet = new DeleteConfirmationSheet(
        m_state, m_app, std::move(selected), [&state, app] { state.deleteSelectedLeftovers(app, false); }, this);
    sheet->setObjectName(QStringLiteral("confirmSheet"));
    // Deleted on close. The QPointer then becomes null, which lets the next request open a new
    // sheet.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmSheet = sheet;
    sheet->open();
}

void AppDetailView::openPermanent() {
    const std::vector<LeftoverItem> selected = m_state.selectedLeftoverItems();
    if (selected.empty() || m_permanentSheet) {
        return;
    }
    // One row for each ticked item, with the same display name the trash confirmation uses.
    std::vector<PermanentDeleteItem> items;
    for (const auto& item : selected) {
        PermanentDeleteItem entry;
        entry.name = DeleteConfirmationSheet::itemName(m_app, item);
        entry.path = item.url;
        entry.size = item.size;
        items.push_back(std::move(entry));
    }
    AppState& state = m_state;
    const InstalledApp app = m_app;
    // Each row its own size, the total what the deletion frees.
    auto* sheet = new PermanentDeleteSheet(
        permanentTitle(m_app, selected.size()), std::move(items), SharedBlocks::freed(SharedBlocks::partsOf(selected)),
        [&state, app] { state.deleteSelectedLeftovers(app, true); }, this);
    sheet->setObjectName(QStringLiteral("permanentSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Guards against a second permanent sheet in the same way m_confirmSheet does.
    m_permanentSheet = sheet;
    sheet->open();
}

} // namespace qnt
