/*
 * Shows the third-party kernel extensions from the page's latest scan as one card, rebuilt from
 * scratch whenever the page signals an inventory change. The page owns both the scan result and
 * the show-unloaded flag. refresh() reads them, builds a new content widget with the header, the
 * explanation note and one of three bodies, and hands it to setContent(). kextRow() turns one
 * extension into an InventoryRow, and kextPurpose() supplies its last line from a fixed table.
 */
#include "views/extensions/KernelExtensionsCard.h"

#include "platform/PathUtils.h"
#include "services/InventoryText.h"
#include "views/controls/Widgets.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/InventoryRow.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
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

KernelExtensionsCard::KernelExtensionsCard(ExtensionsView& page, QWidget* parent)
    : InventoryCard(QStringLiteral("kernelExtensionsCard"), parent), m_page(page) {
    // Connecting before the first refresh means that every later inventoryChanged signal rebuilds
    // the card without any call from outside.
    connect(&m_page, &ExtensionsView::inventoryChanged, this, &KernelExtensionsCard::refresh);
    refresh();
}

std::string KernelExtensionsCard::kextPurpose(const KernelExtensionInfo& item) {
    static const std::pair<std::string_view, const char*> purposes[] = {
        {"highpoint", "HighPoint RAID / 存储控制器驱动"},
        {"onkey", "OnKey 键盘/安全设备驱动"},
        {"softraid", "SoftRAID RAID 阵列驱动"},
        {"virtualbox", "VirtualBox 虚拟机驱动"},
        {"vmware", "VMware 虚拟机驱动"},
    };
    // Matching is by substring on the lower-cased identifier, in table order: com.vendor.SoftRAID
    // matches softraid, and an identifier holding both highpoint and softraid gets the HighPoint
    // text.
    const std::string lower = PathUtils::toLower(item.bundleID);
    for (const auto& [fragment, purpose] : purposes) {
        if (InventoryText::contains(lower, fragment)) {
            return L10n::t(purpose);
        }
    }
    // Any identifier holding none of the fragments, an empty one included, gets this generic
    // purpose.
    return L10n::t("第三方内核驱动；仅在使用对应硬件/软件时需要");
}

void KernelExtensionsCard::refresh() {
    const ExtensionScanResult& result = m_page.result();
    // The filtered list is copied once, so the choice of body below and the rows it builds agree.
    const std::vector<KernelExtensionInfo> visible = m_page.visibleKernelExtensions();
    auto* content = new QWidget(this);
    auto* column = InventoryCard::column(content);

    auto* trailing = new QWidget(content);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    // The box starts from the page's flag and writes back to it, so a rebuilt card shows the same
    // state.
    auto* showUnloaded = ExtensionsView::checkBox(qs(L10n::t("显示未加载")), 9, m_page.showUnloadedKexts(), trailing);
    showUnloaded->setObjectName(QStringLiteral("showUnloaded"));
    connect(showUnloaded, &QCheckBox::toggled, this, [this](bool on) { m_page.setShowUnloadedKexts(on); });
    trailingRow->addWidget(showUnloaded);
    trailingRow->addWidget(
        Widgets::label(qs(L10n::format("Apple 内核扩展：%@", {std::to_string(result.appleKextCount)})),
                       AppFont::make(9), Theme::tertiary(), trailing));
    // The header counts every scanned kernel extension, not only the visible ones; the Apple count
    // sits in the trailing widget beside the box.
    column->addWidget(
        ExtensionsView::cardHeader("cpu", "内核扩展", std::int64_t(result.kernelExtensions.size()), trailing, content));
    column->addWidget(Widgets::divider(Qt::Horizontal, content));
    // clang-format off
    const QString unloadedNote = qs(L10n::t("未加载 = kext 已安装，但当前没有运行；只有使用对应硬件/软件时才需要。默认隐藏未加载项，先处理正在使用的扩展。"));
    const QString driversNote = qs(L10n::t("这些文件通常是显卡、RAID、键盘等硬件驱动。未加载表示当前没被系统使用；如果不再需要对应硬件，可用厂商卸载器移除。"));
    const QString advice = qs(L10n::t("kext 卸载建议：优先使用硬件厂商提供的卸载器；不要直接删除 /Library/Extensions 中的文件，以免影响启动。"));
    // clang-format on
    column->addWidget(
        ExtensionsView::note(unloadedNote, AppFont::make(9.5), Theme::tertiary(), {14, 8, 14, 0}, content));

    // There are three cases: nothing scanned gives the empty row; extensions that exist but are
    // all hidden give the explanatory note; otherwise each visible one gets a row, followed by the
    // removal advice.
    if (result.kernelExtensions.empty()) {
        column->addWidget(ExtensionsView::emptyRow("内核扩展", qs(L10n::t("没有发现第三方内核扩展。")), content));
    } else if (visible.empty()) {
        auto* note = new QWidget(content);
        note->setObjectName(QStringLiteral("allUnloaded"));
        auto* lines = new QVBoxLayout(note);
        lines->setContentsMargins(14, 14, 14, 14);
        lines->setSpacing(5);
        // The number here is the size of the whole scanned list, not of some hidden part of it.
        lines->addWidget(ExtensionsView::note(qs(L10n::format("没有正在加载的第三方 kext；另有 %@ 个已安装但未加载。",
                                                              {Count::plain(result.kernelExtensions.size())})),
                                              AppFont::make(10.5, Weight::medium), Theme::label(), {}, note));
        lines->addWidget(ExtensionsView::note(driversNote, AppFont::make(9.5), Theme::tertiary(), {}, note));
        column->addWidget(note);
    } else {
        for (const KernelExtensionInfo& item : visible) {
            column->addWidget(kextRow(item, content));
        }
        column->addWidget(ExtensionsView::note(advice, AppFont::make(9), Theme::tertiary(), {14, 9, 14, 9}, content));
    }
    setContent(content);
}

QWidget* KernelExtensionsCard::kextRow(const KernelExtensionInfo& item, QWidget* parent) {
    const QFont mono = AppFont::make(9, Weight::regular, Design::monospaced);
    // The second line is the bundle identifier alone when the version is empty, else for example
    // com.vendor.driver · 1.2.
    std::vector<RowText::Line> lines{
        {{Piece::plain(oneLine(item.name), AppFont::make(10.5, Weight::medium), Theme::label())}},
        {{Piece::plain(oneLine(item.version.empty() ? item.bundleID : item.bundleID + " · " + item.version), mono,
                       Theme::tertiary())}},
    };
    if (item.path) {
        // Only the path line names a giving piece, index 0, so it is the piece that RowText
        // shortens first, in the middle.
        lines.push_back({{Piece::plain(oneLine(*item.path), AppFont::make(8.5, Weight::regular, Design::monospaced),
                                       Theme::tertiary())},
                         0});
    }
    lines.push_back({{Piece::plain(qs(kextPurpose(item)), AppFont::make(8.5), Theme::tertiary())}});
    auto* row = new InventoryRow({"cpu", 11, Theme::warning(), Theme::warning()}, std::move(lines), 1, 7, parent);
    // Loaded rows show their status in the positive colour, and unloaded ones in the tertiary text
    // colour.
    row->setStatus(item.isLoaded ? qs(L10n::t("已加载")) : qs(L10n::t("未加载")), AppFont::make(8.5, Weight::semibold),
                   item.isLoaded ? Theme::positive() : Theme::tertiary());
    return row;
}

} // namespace qnt
