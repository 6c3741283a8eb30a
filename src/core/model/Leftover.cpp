/*
 * Gives each leftover kind its raw text and icon from one table indexed by the kind's value, and
 * its localized title and note from switches. It also shortens an item's path against the home
 * folder, works out what a removal of ticked leftover items takes, and hashes an item over its
 * fields. In that removal, a ticked folder carries along every listed item inside it, and a ticked
 * item inside another ticked folder is only ever taken with that folder.
 */
#include "model/Leftover.h"

#include "l10n/L10n.h"
#include "services/BookmarkStore.h"

#include <functional>

namespace qnt {
namespace LeftoverKinds {

namespace {

// One kind's raw value and icon name; rows must stay in enumeration order because row() finds a
// kind by position, not by search.
struct KindRow {
    LeftoverKind kind;
    std::string_view raw;
    std::string_view icon;
};

// Indexed by the kind's value, in the order of the enumeration.
constexpr KindRow rows[] = {
    {LeftoverKind::appBundle, "appBundle", "app.fill"},
    {LeftoverKind::appSupport, "appSupport", "folder.fill"},
    {LeftoverKind::caches, "caches", "internaldrive.fill"},
    {LeftoverKind::preferences, "preferences", "slider.horizontal.3"},
    {LeftoverKind::savedState, "savedState", "macwindow"},
    {LeftoverKind::container, "container", "shippingbox.fill"},
    {LeftoverKind::groupContainer, "groupContainer", "square.stack.3d.up.fill"},
    {LeftoverKind::logs, "logs", "doc.text.fill"},
    {LeftoverKind::webkit, "webkit", "globe"},
    {LeftoverKind::httpStorages, "httpStorages", "network"},
    {LeftoverKind::applicationScripts, "applicationScripts", "applescript.fill"},
    {LeftoverKind::launchAgent, "launchAgent", "play.circle.fill"},
    {LeftoverKind::launchDaemon, "launchDaemon", "gearshape.2.fill"},
    {LeftoverKind::crashReports, "crashReports", "exclamationmark.triangle.fill"},
    {LeftoverKind::receipt, "receipt", "doc.plaintext.fill"},
    {LeftoverKind::privilegedHelper, "privilegedHelper", "lock.shield.fill"},
    {LeftoverKind::other, "other", "questionmark.folder.fill"},
};

// The row at the kind's numeric value, so the table's position and the enumeration must agree for
// every kind.
const KindRow& row(LeftoverKind kind) {
    return rows[static_cast<std::size_t>(kind)];
}

} // namespace

const std::vector<LeftoverKind>& allCases() {
    // Built once, on first use, from the table, so the cases come in table order.
    static const std::vector<LeftoverKind> cases = [] {
        std::vector<LeftoverKind> all;
        for (const auto& r : rows) {
            all.push_back(r.kind);
        }
        return all;
    }();
    return cases;
}

std::string_view rawValue(LeftoverKind kind) {
    return row(kind).raw;
}

// A linear, exact and case-sensitive match over every case; any other text, the empty string
// included, gives nothing.
std::optional<LeftoverKind> fromRawValue(std::string_view raw) {
    for (LeftoverKind kind : allCases()) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string title(LeftoverKind kind) {
    // Every enumerator has its own case; the return after the switch covers only a value outside
    // the enumeration.
    switch (kind) {
    case LeftoverKind::appBundle:
        return L10n::t("应用本体");
    case LeftoverKind::appSupport:
        return L10n::t("应用数据");
    case LeftoverKind::caches:
        return L10n::t("缓存");
    case LeftoverKind::preferences:
        return L10n::t("偏好设置");
    case LeftoverKind::savedState:
        return L10n::t("窗口状态");
    case LeftoverKind::container:
        return L10n::t("沙盒容器");
    case LeftoverKind::groupContainer:
        return L10n::t("应用组容器");
    case LeftoverKind::logs:
        return L10n::t("日志");
    case LeftoverKind::webkit:
        return L10n::t("网页数据");
    case LeftoverKind::httpStorages:
        return L10n::t("网络存储");
    case LeftoverKind::applicationScripts:
        return L10n::t("应用脚本");
    case LeftoverKind::launchAgent:
        return L10n::t("登录启动项");
    case LeftoverKind::launchDaemon:
        return L10n::t("系统守护进程");
    case LeftoverKind::crashReports:
        return L10n::t("崩溃报告");
    case LeftoverKind::receipt:
        return L10n::t("安装收据");
    case LeftoverKind::privilegedHelper:
        return L10n::t("特权辅助工具");
    case LeftoverKind::other:
        return L10n::t("关联文件");
    }
    return L10n::t("关联文件");
}

std::string note(LeftoverKind kind) {
    // The same layout as title(): one case per kind, with the note of other as the fallback.
    switch (kind) {
    case LeftoverKind::appBundle:
        return L10n::t("应用本体。移除后应用即被卸载。");
    case LeftoverKind::appSupport:
        return L10n::t("应用保存的配置、数据库和用户数据，可能包含文稿或登录信息。删除会丢失应用内数据。");
    case LeftoverKind::caches:
        return L10n::t("运行缓存。应用下次启动会重新生成，首次打开可能稍慢，不影响文稿和登录状态。");
    case LeftoverKind::preferences:
        return L10n::t("偏好设置。删除后应用恢复默认设置，需要重新配置。");
    case LeftoverKind::savedState:
        return L10n::t("窗口恢复状态。安全删除，应用下次启动会重建。");
    case LeftoverKind::container:
        return L10n::t("沙盒应用的独立数据容器，可能包含文稿、数据库和登录状态。删除会重置该应用。");
    case LeftoverKind::groupContainer:
        return L10n::t("应用组共享容器，可能被同一开发者的多个应用共用。删除可能影响其它应用。");
    case LeftoverKind::logs:
        return L10n::t("日志文件，可安全删除，不影响应用运行。");
    case LeftoverKind::webkit:
        return L10n::t("WebKit 本地存储与网页缓存。删除后部分网页应用需要重新登录。");
    case LeftoverKind::httpStorages:
        return L10n::t("HTTP 缓存、Cookie 和网络会话数据。删除后部分网站需要重新登录。");
    case LeftoverKind::applicationScripts:
        return L10n::t("沙盒应用的自动化脚本。删除后依赖它的自动化操作会失效。");
    case LeftoverKind::launchAgent:
        return L10n::t("登录时自动启动的配置。删除后不再自动启动，不影响应用本体。");
    case LeftoverKind::launchDaemon:
        return L10n::t("以 root 权限开机运行的后台服务，可能被系统或其它应用依赖。需要管理员权限。");
    case LeftoverKind::crashReports:
        return L10n::t("应用崩溃留下的诊断报告，可安全删除。");
    case LeftoverKind::receipt:
        return L10n::t("安装收据，仅用于系统记录，删除通常安全。");
    case LeftoverKind::privilegedHelper:
        return L10n::t("以特权运行的辅助工具。删除可能影响应用的某些功能，需要管理员权限。");
    case LeftoverKind::other:
        return L10n::t("关联文件。请确认用途后再删除。");
    }
    return L10n::t("关联文件。请确认用途后再删除。");
}

std::string_view icon(LeftoverKind kind) {
    return row(kind).icon;
}

} // namespace LeftoverKinds

std::string LeftoverItem::displayPath() const {
    return displayPath(BookmarkStore::realHomeDirectory());
}

std::string LeftoverItem::displayPath(const std::string& home) const {
    // A plain text prefix on purpose: leftover and System Data paths are shortened alike.
    if (url.starts_with(home)) {
        return "~" + url.substr(home.size());
    }
    return url;
}

namespace LeftoverSelection {

namespace {

// True only when folder is a directory and item lies strictly inside it. Its url must be longer by
// a slash plus at least one character and must continue the folder's url with '/'. So "/x/A" holds
// "/x/A/b" but not "/x/AB" or "/x/A" itself.
bool holds(const LeftoverItem& folder, const LeftoverItem& item) {
    return folder.isDirectory && item.url.size() > folder.url.size() + 1 && item.url.starts_with(folder.url) &&
           item.url[folder.url.size()] == '/';
}

} // namespace

// Of the ticked directories holding item, the one with the shortest url, which is the outermost;
// null when no ticked folder holds it.
const LeftoverItem* tickedFolderHolding(const std::vector<LeftoverItem>& items, const std::set<std::string>& ticked,
                                        const LeftoverItem& item) {
    const LeftoverItem* outermost = nullptr;
    for (const auto& folder : items) {
        if (ticked.contains(folder.url) && holds(folder, item) &&
            (outermost == nullptr || folder.url.size() < outermost->url.size())) {
            outermost = &folder;
        }
    }
    return outermost;
}

// Each item appears at most once in the result, since taken marks it as soon as it is added.
std::vector<LeftoverItem> removed(const std::vector<LeftoverItem>& items, const std::set<std::string>& ticked) {
    std::vector<LeftoverItem> going;
    std::vector<char> taken(items.size(), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An item is skipped when it is already taken, when it is unticked, or when it lies in a
        // ticked folder, because that folder's pass adds it.
        if (taken[i] || !ticked.contains(items[i].url) || tickedFolderHolding(items, ticked, items[i])) {
            continue;
        }
        taken[i] = 1;
        going.push_back(items[i]);
        // The folder's contents follow it in items order, ticked or not. For example, with folder
        // "/a" and "/a/b" both ticked, "/a" is added, then "/a/b" and "/a/c".
        for (std::size_t j = 0; j < items.size(); ++j) {
            if (!taken[j] && holds(items[i], items[j])) {
                taken[j] = 1;
                going.push_back(items[j]);
            }
        }
    }
    return going;
}

} // namespace LeftoverSelection

} // namespace qnt

std::size_t std::hash<qnt::LeftoverItem>::operator()(const qnt::LeftoverItem& item) const noexcept {
    std::size_t seed = 0;
    // Each value is folded into the seed in turn, so the same fields in a different order give a
    // different hash.
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>{}(item.url));
    mix(static_cast<std::size_t>(item.kind));
    mix(static_cast<std::size_t>(item.risk));
    mix(std::hash<std::string>{}(item.note));
    mix(std::hash<std::string>{}(item.matchReason));
    // The three flags are packed into the low three bits, so one mix covers all of them.
    mix(static_cast<std::size_t>(item.isDirectory) | (static_cast<std::size_t>(item.requiresAdmin) << 1) |
        (static_cast<std::size_t>(item.isSystemApp) << 2));
    mix(std::hash<std::int64_t>{}(item.size));
    mix(std::hash<std::int64_t>{}(item.fileCount));
    // The identity counts through both its file part and its kind, so two items differing only
    // there hash apart.
    mix(qnt::FileIdentityHash{}(item.identity.file));
    mix(static_cast<std::size_t>(item.identity.kind));
    return seed;
}
