/*
 * Builds the card listing system extensions from the page's scan result, rebuilding all of its
 * content on each inventory change. The content is a header with the count and a settings button,
 * a divider, then one empty-state row or one row per extension. Each row shows the name, a state
 * capsule and warnings, the identifiers, then category and owner, with trailing guide, version and
 * reveal controls. The guide button only passes the item to the page through setGuideItem. The
 * static helpers turn raw record fields into the shown labels.
 */
#include "views/extensions/SystemExtensionsCard.h"

#include "platform/PathUtils.h"
#include "services/InventoryText.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/InventoryRow.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {

namespace {
using AppFont::Design;
using AppFont::Weight;
using Piece = RowText::Piece;
} // namespace

SystemExtensionsCard::SystemExtensionsCard(ExtensionsView& page, QWidget* parent)
    : InventoryCard(QStringLiteral("systemExtensionsCard"), parent), m_page(page) {
    // Connected before the first refresh, so every later inventory change rebuilds the card from
    // the page's current result.
    connect(&m_page, &ExtensionsView::inventoryChanged, this, &SystemExtensionsCard::refresh);
    refresh();
}

// The checks run in order and the first match wins: a record pending uninstall shows 待卸载 even when
// it is enabled, and an enabled record whose state holds "disabled" shows 已停用.
SystemExtensionsCard::StateBadge SystemExtensionsCard::stateBadge(const SystemExtensionInfo& item) {
    if (item.isPendingUninstall()) {
        return {"待卸载", Theme::warning()};
    }
    // The state is lower-cased first, so "Disabled" and "DISABLED" match as well.
    if (InventoryText::contains(PathUtils::toLower(item.state), "disabled")) {
        return {"已停用", Theme::tertiary()};
    }
    if (item.isEnabled) {
        return {"已启用", Theme::positive()};
    }
    return {"未启用", Theme::tertiary()};
}

// The fragments are tried in order on the lower-cased category, e.g. "Network_System_Extension"
// holds "network" and is shown as 网络扩展, never as 系统扩展.
std::string SystemExtensionsCard::categoryName(const std::string& category) {
    const std::string lower = PathUtils::toLower(category);
    auto has = [&lower](std::string_view fragment) { return InventoryText::contains(lower, fragment); };
    if (has("network")) {
        return L10n::t("网络扩展");
    }
    if (has("endpoint")) {
        return L10n::t("终端安全扩展");
    }
    if (has("driver")) {
        return L10n::t("驱动扩展");
    }
    if (has("fileprovider") || has("file_provider")) {
        return L10n::t("文件提供程序扩展");
    }
    if (has("system_extension")) {
        return L10n::t("系统扩展");
    }
    // Unmatched categories come back unchanged: original case, untranslated.
    return category;
}

void SystemExtensionsCard::refresh() {
    const auto& items = m_page.result().systemExtensions;
    // A new content widget on each refresh; the finished tree is handed to setContent at the end.
    auto* content = new QWidget(this);
    auto* column = InventoryCard::column(content);
    auto* settings = Widgets::textButton(qs(L10n::t("系统设置")), AppFont::make(10), Theme::accent(), content);
    connect(settings, &QAbstractButton::clicked, this, [] { ExtensionsView::openLoginItemsSettings(); });
    column->addWidget(ExtensionsView::cardHeader("puzzlepiece.extension.fill", "系统扩展", std::int64_t(items.size()),
                                                 settings, content));
    column->addWidget(Widgets::divider(Qt::Horizontal, content));
    // With no items, the card keeps its header, showing a count of 0, over an empty-state row.
    if (items.empty()) {
        column->addWidget(ExtensionsView::emptyRow("系统扩展", qs(L10n::t("没有发现第三方系统扩展。")), content));
    } else {
        // Rows are parented to the new content widget, not to the card.
        addRows<SystemExtensionInfo>(column, items, [this, content](const SystemExtensionInfo& item) {
            return systemExtensionRow(item, content);
        });
    }
    setContent(content);
}

QWidget* SystemExtensionsCard::systemExtensionRow(const SystemExtensionInfo& item, QWidget* parent) {
    const StateBadge badge = stateBadge(item);
    RowText::Line title{{Piece::plain(oneLine(item.name), AppFont::make(11, Weight::medium), Theme::label()),
                         Piece::capsule(translated(badge.label), AppFont::make(8.5, Weight::semibold),
                                        ExtensionsView::stateCapsule(badge.color, badge.color))},
                        0};
    const QFont note = AppFont::make(8.5, Weight::medium);
    // The removal note stands in the title after the capsule, in the warning colour.
    if (item.isPendingUninstall()) {
        title.pieces.push_back(Piece::plain(qs(L10n::t("重启后移除")), note, Theme::warning()));
    }
    // Older records of the same extension become one note, e.g. two records read "另有 2 个旧版本记录",
    // and the tooltip lists each record on its own line.
    if (!item.related.empty()) {
        Piece related = Piece::plain(qs(L10n::format("另有 %@ 个旧版本记录", {Count::plain(item.related.size())})),
                                     note, Theme::warning());
        QStringList lines;
        for (const std::string& line : item.related) {
            lines << oneLine(line);
        }
        related.toolTip = lines.join(QLatin1Char('\n'));
        title.pieces.push_back(related);
    }
    // Without an app name, the third line shows a "not found" text in place of the owner.
    const std::string owner = item.appName ? *item.appName : L10n::t("未找到对应 App");
    std::vector<RowText::Line> lines{
        title,
        {{Piece::plain(oneLine(item.bundleID + " · Team " + item.teamID),
                       AppFont::make(9, Weight::regular, Design::monospaced), Theme::tertiary())},
         0},
        {{Piece::plain(qs(L10n::format("%@ · %@", {categoryName(item.category), oneLineText(owner)})), AppFont::make(9),
                       Theme::tertiary())}},
    };
    auto* row = new InventoryRow({"puzzlepiece.extension.fill", 12, Theme::accent(), Theme::accent()}, std::move(lines),
                                 2, 8, parent);
    auto* guide =
        Widgets::textButton(qs(L10n::t("卸载引导")), AppFont::make(9.5, Weight::medium), Theme::accent(), row);
    guide->setObjectName(QStringLiteral("guide"));
    // The item is captured by value, so the button keeps its own copy of the record.
    connect(guide, &QAbstractButton::clicked, this, [this, item] { m_page.setGuideItem(item); });
    row->addTrailing(guide);
    row->addTrailing(Widgets::label(oneLine(item.version), AppFont::make(9.5, Weight::regular, Design::monospaced),
                                    Theme::secondary(), row));
    // The reveal button is added only when the record has the owning app's path.
    if (item.appPath) {
        row->addIconButton("folder", "在 Finder 中显示所属 App", QStringLiteral("reveal"),
                           [path = *item.appPath] { DesktopServices::revealInFileManager(path); });
    }
    return row;
}

} // namespace qnt
