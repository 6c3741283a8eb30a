/*
 * Builds the card on the extensions page that lists Background Task Management items and decides
 * what each row offers. The card rebuilds its whole content in refresh. That runs once at
 * construction, again whenever the page reports new BTM data, and again when the shared
 * application list changes. For each item, `way` picks one route in a fixed order: an existing
 * .plist named by the item's URL, then an installed app matched by identifier or name, then an
 * .app path, then any other file path. The row's buttons follow from that route and hand their
 * work back to the page or to the desktop file manager.
 */
#include "views/extensions/BTMCard.h"

#include "platform/FileQueries.h"
#include "platform/PathUtils.h"
#include "views/controls/Spinner.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/extensions/ExtensionsView.h"
#include "views/extensions/InventoryRow.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdint>
#include <utility>

namespace qnt {

namespace {
using AppFont::Design;
using AppFont::Weight;
using Piece = RowText::Piece;

// The path bytes of a file URL written as the record holds it; nothing for text that is no
// well-formed URL or names no local file. Percent escapes are decoded to bytes, so a name that is
// not valid UTF-8 keeps its bytes; one trailing "/" goes, as a file URL's path drops it.
std::optional<std::string> filePath(const std::string& text) {
    const QUrl url(qs(text), QUrl::StrictMode);
    if (text.empty() || !url.isValid() || url.scheme() != QStringLiteral("file")) {
        return std::nullopt;
    }
    // The path is taken fully encoded, so it is plain ASCII and Latin-1 conversion loses nothing.
    // The escapes are then decoded byte by byte, never through a text codec.
    std::string path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

QString lowered(const std::string& text) {
    return qs(text).toLower();
}
} // namespace

BTMCard::BTMCard(ExtensionsView& page, QWidget* parent)
    : InventoryCard(QStringLiteral("btmCard"), parent), m_page(page) {
    connect(&m_page, &ExtensionsView::btmChanged, this, &BTMCard::refresh);
    // Rows look their owners up in the shared application list.
    connect(&m_page.state(), &AppState::appsChanged, this, &BTMCard::refresh);
    refresh();
}

// The extension is compared in lower case, so ".PLIST" also counts. The file must exist on disk at
// the time of the call, so a plist removed since the last refresh no longer offers cleanup.
std::optional<std::string> BTMCard::btmPlistPath(const BTMItem& item) {
    std::optional<std::string> path = filePath(item.url);
    if (!path || PathUtils::toLower(PathUtils::extension(*path)) != "plist" || !FileQueries::exists(*path)) {
        return std::nullopt;
    }
    return path;
}

// The bundle ID match comes first and ignores case because both sides are lowered. An empty
// identifier skips straight to the name match. In each pass the first app in list order wins, and
// apps with an empty name never match by name.
std::optional<InstalledApp> BTMCard::btmApp(const BTMItem& item, const std::vector<InstalledApp>& apps) {
    const QString key = lowered(item.identifier);
    if (!key.isEmpty()) {
        for (const InstalledApp& app : apps) {
            if (lowered(app.bundleID) == key) {
                return app;
            }
        }
    }
    const QString name = qs(item.name);
    for (const InstalledApp& app : apps) {
        if (!app.name.empty() && QString::compare(qs(app.name), name, Qt::CaseInsensitive) == 0) {
            return app;
        }
    }
    return std::nullopt;
}

// The order sets precedence. An item whose URL names an existing plist is offered plist cleanup
// even when an installed app also matches it. Text that is not a file URL yields a default-made
// Way.
BTMCard::Way BTMCard::way(const BTMItem& item, const std::vector<InstalledApp>& apps) {
    if (std::optional<std::string> plist = btmPlistPath(item)) {
        return {Way::Kind::propertyList, *plist};
    }
    if (std::optional<InstalledApp> app = btmApp(item, apps)) {
        return {Way::Kind::installedApp, app->url};
    }
    std::optional<std::string> path = filePath(item.url);
    if (!path) {
        return {};
    }
    // filePath has dropped the trailing "/": "…/X.app" and "…/X.app/" both name a bundle.
    if (PathUtils::toLower(*path).ends_with(".app")) {
        return {Way::Kind::appBundle, *path};
    }
    return {Way::Kind::file, *path};
}

// A fresh content widget is built on every call and handed to setContent. The read button is
// disabled while a load runs, and its label asks to read only while there are no items yet.
void BTMCard::refresh() {
    const auto& items = m_page.btmItems();
    auto* content = new QWidget(this);
    auto* column = InventoryCard::column(content);

    auto* read = Widgets::textButton(items.empty() ? qs(L10n::t("读取 BTM（管理员）")) : qs(L10n::t("刷新 BTM")),
                                     AppFont::make(10, Weight::medium), Theme::accent(), content);
    read->setObjectName(QStringLiteral("read"));
    read->setEnabled(!m_page.btmLoading());
    connect(read, &QAbstractButton::clicked, this, [this] { m_page.loadBTM(); });
    column->addWidget(ExtensionsView::cardHeader("person.badge.key.fill", "登录项 / 后台项目（BTM）",
                                                 std::int64_t(items.size()), read, content));
    column->addWidget(Widgets::divider(Qt::Horizontal, content));

    if (m_page.btmLoading()) {
        auto* waiting =
            ExtensionsView::waitingRow(qs(L10n::t("等待管理员授权并读取 Background Task Management 数据库…")), content);
        waiting->setObjectName(QStringLiteral("waiting"));
        column->addWidget(waiting);
    } else if (!m_page.btmError() && !items.empty()) {
        // The content widget is captured so that every row is parented to this build of the card.
        addRows<BTMItem>(column, items, [this, content](const BTMItem& item) { return btmRow(item, content); });
    } else if (const auto& error = m_page.btmError()) {
        auto* message =
            ExtensionsView::note(qs(*error), AppFont::make(10.5), Theme::warning(), {14, 14, 14, 14}, content);
        message->setObjectName(QStringLiteral("error"));
        column->addWidget(message);
    } else {
        column->addWidget(
            ExtensionsView::emptyRow("登录项 / 后台项目（BTM）", qs(L10n::t("没有发现后台项目。")), content));
    }

    auto* protection = new QWidget(content);
    auto* note = new QHBoxLayout(protection);
    note->setContentsMargins(14, 8, 14, 8);
    note->setSpacing(7);
    note->addWidget(Widgets::symbol("lock.shield", 9, Theme::tertiary(), protection));
    // clang-format off
    const QString protectionText = qs(L10n::t("BTM 由 macOS 保护；读取需要管理员授权，QNTarnivale 不会写入数据库。"));
    // clang-format on
    note->addWidget(ExtensionsView::note(protectionText, AppFont::make(9), Theme::tertiary(), {}, protection), 1);
    column->addWidget(protection);
    setContent(content);
}

QWidget* BTMCard::btmRow(const BTMItem& item, QWidget* parent) {
    RowText::Line title{{Piece::plain(oneLine(item.name), AppFont::make(10.5, Weight::medium), Theme::label())}, 0};
    // The capsule appears only when the enabled state is known; an item whose state is unknown
    // gets no capsule.
    if (item.enabled) {
        const QColor color = *item.enabled ? Theme::positive() : Theme::tertiary();
        const QColor fill = *item.enabled ? Theme::positive() : Theme::neutral();
        title.pieces.push_back(Piece::capsule(*item.enabled ? qs(L10n::t("已启用")) : qs(L10n::t("未启用")),
                                              AppFont::make(8.5, Weight::semibold),
                                              ExtensionsView::stateCapsule(color, fill)));
    }
    std::vector<RowText::Line> lines{title};
    // This line is added when either field is non-empty; both go into the same "%@ · %@" pattern.
    if (!item.developer.empty() || !item.type.empty()) {
        lines.push_back(
            {{Piece::plain(qs(L10n::format("%@ · %@", {oneLineText(item.developer), oneLineText(item.type)})),
                           AppFont::make(8.5), Theme::tertiary())}});
    }
    // The monospaced line falls back to the URL when the item has no identifier.
    lines.push_back({{Piece::plain(oneLine(item.identifier.empty() ? item.url : item.identifier),
                                   AppFont::make(8.5, Weight::regular, Design::monospaced), Theme::tertiary())},
                     0});
    // A row is dimmed only when the item is known to be disabled. An unknown state is drawn in
    // accent, like an enabled item.
    const bool off = item.enabled == std::optional<bool>(false);
    auto* row = new InventoryRow({"person.badge.key.fill", 11, off ? Theme::tertiary() : Theme::accent(),
                                  off ? Theme::neutral() : Theme::accent()},
                                 std::move(lines), 1, 7, parent);

    // The apps come from the shared state, the same list whose change signal triggers refresh, so
    // matches follow it.
    const Way onward = way(item, m_page.state().apps());
    // The row pointer and the path are captured by value, so each button reveals the path it was
    // made with.
    auto reveal = [row](const std::string& path) {
        row->addIconButton("folder", "在 Finder 中显示", QStringLiteral("reveal"),
                           [path] { DesktopServices::revealInFileManager(path); });
    };
    switch (onward.kind) {
    case Way::Kind::propertyList:
        // The item is captured by copy, so the pending cleanup keeps the item's data even after a
        // refresh rebuilds the rows.
        row->addIconButton("trash", "清理关联 plist", QStringLiteral("trash"),
                           [this, item] { m_page.setPendingCleanup(ExtensionsView::PendingCleanup{item}); });
        reveal(onward.path);
        break;
    // Both kinds open app cleanup. For an installed app the path is the app's own URL; for a
    // bundle it is the path taken from the item's URL.
    case Way::Kind::installedApp:
    case Way::Kind::appBundle:
        row->addIconButton("app", "在应用清理中处理", QStringLiteral("app"),
                           [this, path = onward.path] { m_page.openAppCleanup(path); });
        break;
    case Way::Kind::file:
        reveal(onward.path);
        break;
    case Way::Kind::none:
        break;
    }
    return row;
}

} // namespace qnt
