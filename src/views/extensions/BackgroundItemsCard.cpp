/*
 * Builds the launch agent and daemon card of the extensions page from the page's filtered list,
 * and rebuilds its whole content whenever the page emits inventoryChanged. refresh picks one of
 * three bodies: a waiting row, the rows plus a note about hidden Apple items, or a placeholder.
 * backgroundItemRow lays out one item, taking its status text and symbol from the two static
 * helpers. Its buttons only call back into the page, which opens the apps page, the cleanup dialog
 * or the file manager.
 */
#include "views/extensions/BackgroundItemsCard.h"

#include "services/InventoryText.h"
#include "views/controls/Spinner.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/InventoryRow.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {

namespace {
using AppFont::Design;
using AppFont::Weight;
using Piece = RowText::Piece;

// Scope names as the scanner stores them (compared untranslated).
constexpr std::string_view kSystemScope = "系统";
constexpr std::string_view kAppScope = "App 内置";
} // namespace

BackgroundItemsCard::BackgroundItemsCard(ExtensionsView& page, QWidget* parent)
    : InventoryCard(QStringLiteral("backgroundItemsCard"), parent), m_page(page) {
    // The connection is made before the first refresh so the card follows every later change. The
    // direct call fills the card at once, since the page may already hold a result.
    connect(&m_page, &ExtensionsView::inventoryChanged, this, &BackgroundItemsCard::refresh);
    refresh();
}

BackgroundItemsCard::Status BackgroundItemsCard::status(const BackgroundItem& item) {
    // An empty isLoaded means launchd does not list the job, so the text falls back to where the
    // job lives: the system scope, the app scope, or a dash for any other scope. None of these
    // three is emphasised.
    if (!item.isLoaded) {
        if (item.scope == kSystemScope) {
            return {qs(L10n::t("系统级")), false, Theme::tertiary()};
        }
        if (item.scope == kAppScope) {
            return {qs(L10n::t("App 内置")), false, Theme::tertiary()};
        }
        return {QStringLiteral("—"), false, Theme::tertiary()};
    }
    // A listed and loaded job with a process id reads as running with that id, and without one as
    // loaded; both are emphasised in the positive colour. A listed but unloaded job stays
    // emphasised but tertiary.
    if (*item.isLoaded) {
        if (item.pid) {
            return {qs(L10n::format("运行中 · %@", {*item.pid})), true, Theme::positive()};
        }
        return {qs(L10n::t("已加载")), true, Theme::positive()};
    }
    return {qs(L10n::t("未加载")), true, Theme::tertiary()};
}

const char* BackgroundItemsCard::icon(const BackgroundItem& item) {
    // The test is on the kind text, so a kind such as "LaunchDaemon" gets the gear and
    // "LaunchAgent" the play mark.
    return InventoryText::contains(item.kind, "Daemon") ? "gearshape.2.fill" : "play.circle.fill";
}

void BackgroundItemsCard::refresh() {
    const ExtensionScanResult& result = m_page.result();
    const std::vector<BackgroundItem> items = m_page.backgroundItems();
    auto* content = new QWidget(this);
    auto* column = InventoryCard::column(content);

    auto* showApple = ExtensionsView::checkBox(qs(L10n::t("显示 Apple 项")), 9.5, m_page.showApple(), content);
    showApple->setObjectName(QStringLiteral("showApple"));
    // The box is rebuilt on every refresh, so the lambda goes through the page. The page's setter
    // emits only on a real change, which gives one rebuild per toggle.
    connect(showApple, &QCheckBox::toggled, this, [this](bool on) { m_page.setShowApple(on); });
    column->addWidget(ExtensionsView::cardHeader("gearshape.2.fill", "后台项目 / 启动代理", std::int64_t(items.size()),
                                                 showApple, content));
    column->addWidget(Widgets::divider(Qt::Horizontal, content));

    // The waiting row needs both a read in flight and an empty raw list, so a rescan over an
    // earlier result keeps the old rows until the new one lands. If the raw list is non-empty but
    // every item is Apple's and hidden, the placeholder shows instead.
    if (m_page.isScanning() && result.backgroundItems.empty()) {
        auto* loading = ExtensionsView::waitingRow(qs(L10n::t("正在读取 LaunchAgents / Daemons…")), content);
        loading->setObjectName(QStringLiteral("loading"));
        column->addWidget(loading);
    } else if (!items.empty()) {
        addRows<BackgroundItem>(
            column, items, [this, content](const BackgroundItem& item) { return backgroundItemRow(item, content); });
        // The hidden count comes from the result's own Apple tally, not from the difference
        // between the raw and filtered lists.
        if (!m_page.showApple() && result.appleBackgroundCount >= 1) {
            auto* note = ExtensionsView::note(
                qs(L10n::format("另有 %@ 个 Apple 系统项目已隐藏。", {Count::plain(result.appleBackgroundCount)})),
                AppFont::make(9), Theme::tertiary(), {14, 8, 14, 8}, content);
            note->setObjectName(QStringLiteral("hiddenApple"));
            column->addWidget(note);
        }
    } else {
        column->addWidget(ExtensionsView::emptyRow("后台项目", qs(L10n::t("没有发现需要关注的后台项目。")), content));
    }
    setContent(content);
}

QWidget* BackgroundItemsCard::backgroundItemRow(const BackgroundItem& item, QWidget* parent) {
    RowText::Line title{{Piece::plain(oneLine(item.label), AppFont::make(10, Weight::medium), Theme::label()),
                         Piece::capsule(translated(item.kind), AppFont::make(8), ExtensionsView::quietCapsule())},
                        0};
    if (item.requiresAdmin) {
        title.pieces.push_back(Piece::symbolOf(QStringLiteral("lock.fill"), 7, Theme::tertiary()));
    }
    std::vector<RowText::Line> lines{
        title,
        {{Piece::plain(oneLine(item.program.empty() ? item.plistPath : item.program),
                       AppFont::make(8.5, Weight::regular, Design::monospaced), Theme::tertiary())},
         0},
    };
    if (item.appName) {
        lines.push_back({{Piece::plain(oneLine(*item.appName), AppFont::make(8.5), Theme::tertiary())}});
    }
    // System-scope jobs get the warning tint; every other scope gets teal.
    const QColor tint = item.scope == kSystemScope ? Theme::warning() : Theme::teal();
    auto* row = new InventoryRow({icon(item), 11, tint, tint}, std::move(lines), 1, 7, parent);
    const Status s = status(item);
    row->setStatus(s.text, AppFont::make(8.5, s.emphasised ? Weight::medium : Weight::regular), s.color);

    // Items inside an application are passed to the apps page by their appPath. Every other item
    // gets the trash button, which only opens the page's cleanup dialog with a copy of the item.
    if (item.scope == kAppScope) {
        row->addIconButton("app", "在应用清理中处理", QStringLiteral("app"),
                           [this, path = item.appPath] { m_page.openAppCleanup(path); });
    } else {
        row->addIconButton("trash", "清理启动项", QStringLiteral("trash"),
                           [this, item] { m_page.setPendingCleanup(ExtensionsView::PendingCleanup{item}); });
    }
    // Every row can reveal its property list, whatever its scope; the path is copied into the
    // lambda so it outlives the item reference.
    row->addIconButton("folder", "在 Finder 中显示", QStringLiteral("reveal"),
                       [path = item.plistPath] { DesktopServices::revealInFileManager(path); });
    return row;
}

} // namespace qnt
