/*
 * Explains a path below a Library folder from a fixed table of rows. describeLibrary splits the
 * relative path into non-empty names and answers the Library folder itself directly. Otherwise it
 * takes the first row whose names match; when the path reaches past that row's owner position, the
 * title and owner hint name the owner. A path no row matches gets a generic explanation, which
 * names an owner only when there is a second name.
 */
#include "model/LibraryRules.h"

#include "l10n/L10n.h"

#include <algorithm>
#include <vector>

namespace qnt::DirectoryKnowledge {
namespace {

using C = NodeCategory;
using S = SafetyLevel;

struct LibraryRow {
    std::string_view first;              // first folder below the Library folder
    std::string_view second;             // "" matches any (or no) second folder
    std::vector<std::string_view> third; // when not empty, a third folder must be one of these
    std::size_t ownerIndex;              // the folder that names the owner when the caller gives none
    Explanation explanation;             // its title is the row's label
};

// Compared by exact, case-sensitive folder names; first match wins, so the order is behaviour.
// clang-format off
const std::vector<LibraryRow>& libraryRows() {
    // Built on the first call and kept for the program's life, so the string views in the rows
    // stay valid. Specific rows come before the general row with the same first folder: placed
    // after the plain Preferences row, the ByHost row would never be reached, and the same holds
    // for the Developer/Xcode rows.
    static const std::vector<LibraryRow> rows{
        {"Caches",                  "",      {}, 1, {"应用缓存", C::caches, S::safe, "应用运行时生成的缓存，通常可以安全重建。", "可安全删除：应用下次运行会重新生成缓存，首次打开可能稍慢；不会删除文稿或登录状态。"}},
        {"Application Support",     "",      {}, 1, {"应用数据", C::library, S::caution, "应用保存的配置、数据库、插件和用户数据。", "删除会丢失应用内数据（会话、项目索引、插件等），部分应用可能无法恢复。建议先备份或确认不重要。"}},
        {"Containers",              "",      {}, 1, {"沙盒容器", C::library, S::caution, "App Sandbox 应用的独立数据容器，包含它的文稿、数据库、缓存和登录状态。", "删除会重置该应用并可能丢失数据。仅在该应用已卸载或确定数据不需要时删除。"}},
        {"Group Containers",        "",      {}, 1, {"应用组容器", C::library, S::dangerous, "同一开发者的多个应用共享的数据容器。", "可能被多个应用共用，删除可能影响其它应用（例如邮件附件、共享文稿）。"}},
        {"Preferences",             "ByHost", {}, 2, {"按设备偏好设置", C::library, S::caution, "与硬件序列号绑定的应用偏好设置。", "删除后应用会恢复默认设置。"}},
        {"Preferences",             "",      {}, 1, {"偏好设置", C::library, S::caution, "应用的设置项（plist）。", "删除后应用会恢复默认设置；通常不会丢失文稿，但需要重新配置。"}},
        {"Saved Application State", "",      {}, 1, {"窗口恢复状态", C::caches, S::safe, "记录应用上次打开时的窗口与标签页状态。", "可安全删除，应用下次启动会重新创建；可能会丢失上次未恢复的窗口布局。"}},
        {"Logs",                    "",      {}, 1, {"日志", C::caches, S::safe, "应用和系统写入的诊断日志、崩溃报告。", "可安全删除，不影响应用运行；排查问题时才需要保留。"}},
        {"WebKit",                  "",      {}, 1, {"网页数据", C::caches, S::safe, "WebKit 应用的本地存储、IndexedDB 与网页缓存。", "可安全删除，但部分网页应用会丢失本地数据或需要重新登录。"}},
        {"HTTPStorages",            "",      {}, 1, {"网络缓存", C::caches, S::safe, "HTTP 缓存、Cookie 和网络会话数据。", "删除后部分网站需要重新登录，缓存会重建。"}},
        {"Cookies",                 "",      {}, 1, {"Cookie", C::caches, S::caution, "网站登录状态与偏好。", "删除后需要重新登录网站。"}},
        {"Application Scripts",     "",      {}, 1, {"应用脚本", C::library, S::caution, "沙盒应用可以调用的自动化脚本。", "删除后依赖这些脚本的自动化操作会失效。"}},
        {"LaunchAgents",            "",      {}, 1, {"登录启动项", C::library, S::caution, "登录时自动运行的后台程序配置。", "删除后对应程序不再自动启动；不影响程序本体。"}},
        {"LaunchDaemons",           "",      {}, 1, {"系统守护进程", C::system, S::dangerous, "开机时以 root 运行的后台服务配置。", "删除会影响依赖该服务的功能，且需要管理员权限。"}},
        {"Developer",               "Xcode", {"DerivedData"}, 1, {"Xcode 构建缓存", C::developer, S::safe, "Xcode 编译产生的中间产物和索引，往往占用几十 GB。", "可安全删除，重新打开项目会重新构建（首次编译变慢）。"}},
        {"Developer",               "Xcode", {"Archives"}, 1, {"Xcode 归档", C::developer, S::caution, "用于提交 App Store 的 .xcarchive 归档包。", "删除后无法从 Xcode Organizer 重新导出该版本，发布前请确认。"}},
        {"Developer",               "Xcode", {"iOS DeviceSupport", "watchOS DeviceSupport", "tvOS DeviceSupport"},
                                                 1, {"真机调试符号", C::developer, S::safe, "连接真机调试时生成的系统符号缓存。", "可安全删除，下次连接设备时会重新生成。"}},
        {"Developer",               "Xcode", {"CoreSimulator"}, 1, {"iOS 模拟器", C::developer, S::caution, "模拟器设备、运行时与数据。", "删除会移除模拟器中的 App 和数据；可重新创建。"}},
        {"Developer",               "",      {}, 1, {"开发者数据", C::developer, S::caution, "Xcode、模拟器、命令行工具等开发相关数据。", "多数是缓存可以重建，但归档、设备备份删除后不可恢复，请展开确认。"}},
        {"Mobile Documents",        "",      {}, 1, {"iCloud 云盘", C::cloud, S::dangerous, "iCloud Drive 的本地副本，包含「桌面与文稿」同步内容。", "删除本地副本可能同步删除 iCloud 中的文件。请先在系统中确认。"}},
        {"CloudStorage",            "",      {}, 1, {"第三方云盘", C::cloud, S::dangerous, "Dropbox、Google Drive、OneDrive 等云盘的本地缓存。", "删除可能导致未同步的文件丢失，或需要重新下载。"}},
        {"Mail",                    "",      {}, 1, {"邮件数据", C::library, S::dangerous, "「邮件」App 的本地邮箱、附件和索引。", "删除会丢失本地邮件与账户缓存，IMAP 账户可重新下载，本地邮箱无法恢复。"}},
        {"Messages",                "",      {}, 1, {"信息数据", C::library, S::dangerous, "iMessage / 短信的本地数据库与附件。", "删除会永久丢失本机聊天记录。"}},
        {"Safari",                  "",      {}, 1, {"Safari 数据", C::library, S::caution, "Safari 的历史记录、书签、阅读列表和缓存。", "删除历史记录和缓存通常安全；书签与 iCloud 同步数据需谨慎。"}},
        {"Photos",                  "",      {}, 1, {"照片数据", C::media, S::dangerous, "「照片」App 的图库缓存与数据库。", "删除可能损坏照片图库，请通过「照片」App 管理。"}},
        {"Keychains",               "",      {}, 1, {"钥匙串", C::system, S::system, "保存的密码、证书和密钥。", "删除会丢失所有已保存的密码，禁止在此删除。"}},
        {"Frameworks",              "",      {}, 1, {"共享框架", C::library, S::dangerous, "应用安装的共享框架/动态库。", "删除可能导致依赖它的应用无法启动。"}},
        {"Fonts",                   "",      {}, 1, {"用户字体", C::library, S::caution, "当前用户安装的字体文件。", "删除后使用这些字体的文档会回退到其它字体。"}},
    };
    return rows;
}
// clang-format on

std::vector<std::string> components(std::string_view relative) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits on '/' and drops empty pieces, so a leading, trailing or doubled slash adds no name:
    // "/Caches//com.x/" gives {"Caches", "com.x"}, and "" gives none. At the last piece find
    // returns npos, which is clamped to the size, so the final name is still taken and start
    // passes the end, which ends the loop.
    while (start <= relative.size()) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        if (slash > start) {
            parts.emplace_back(relative.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return parts;
}

// Needs at least one name; describeLibrary answers an empty path before it tries any row.
bool rowMatches(const LibraryRow& row, const std::vector<std::string>& parts) {
    if (parts[0] != row.first) {
        return false;
    }
    if (!row.second.empty() && (parts.size() < 2 || parts[1] != row.second)) {
        return false;
    }
    // When the row lists third names, the path's third name must be one of them, so
    // "/Developer/Xcode" (two names) fails every Xcode row and falls through to the general
    // Developer row.
    return row.third.empty() ||
           (parts.size() >= 3 && std::find(row.third.begin(), row.third.end(), parts[2]) != row.third.end());
}

// The label alone when it already names the owner, else "label · owner".
std::string ownedTitle(std::string_view label, const std::string& owner) {
    // A plain byte substring test: an owner the label already spells out, such as Xcode in the
    // Xcode rows' labels, is not repeated. An empty owner is found at position 0, so it also
    // leaves the label alone.
    if (label.find(owner) != std::string_view::npos) {
        return std::string(label);
    }
    return std::string(label) + " \u00b7 " + owner;
}

} // namespace

DirectoryInfo describeLibrary(std::string_view relative, const std::optional<std::string>& ownerName,
                              std::string_view prefix) {
    const std::vector<std::string> parts = components(relative);
    if (parts.empty()) {
        // Nothing below the Library folder: only the prefix decides between the user's and the
        // system's explanation, so any prefix other than "~/Library" reads as the system's.
        const bool user = prefix == "~/Library";
        return {user ? "用户资源库" : "系统资源库",
                NodeCategory::library,
                user ? "当前用户的应用支持文件：缓存、偏好设置、容器、日志、应用数据都在这里。"
                     : "所有用户共享的应用支持文件、框架、启动项和日志。",
                "资源库本身不能删除。可展开查看具体应用的数据。",
                SafetyLevel::system,
                std::nullopt};
    }
    for (const LibraryRow& row : libraryRows()) {
        if (!rowMatches(row, parts)) {
            continue;
        }
        DirectoryInfo info = row.explanation.info();
        // The owner is named only when the path reaches past the row's owner position. "/Caches"
        // (one name, owner position 1) gets the bare explanation, while "/Caches/com.x" gets owner
        // "com.x", unless the caller passes ownerName, which then wins. For
        // "/Developer/Xcode/DerivedData/P" the owner taken from the path is "Xcode", which the
        // label already holds, so the title stays the label.
        if (parts.size() > row.ownerIndex) {
            std::string owner = ownerName.value_or(parts[row.ownerIndex]);
            info.title = ownedTitle(row.explanation.title, owner);
            info.ownerHint = std::move(owner);
        }
        return info;
    }
    // No row matched: with two or more names the second becomes the owner, unless ownerName is
    // given.
    if (parts.size() >= 2) {
        const std::string owner = ownerName.value_or(parts[1]);
        return {ownedTitle("应用支持文件", owner),
                NodeCategory::library,
                L10n::format("应用「%@」在资源库中的数据。", {owner}),
                "删除可能丢失该应用的配置或数据，请确认应用已卸载或不再需要。",
                SafetyLevel::caution,
                owner};
    }
    // A single unknown folder: the title names that folder, and the owner hint is whatever the
    // caller passed, possibly nothing.
    return {L10n::format("资源库 · %@", {parts[0]}),
            NodeCategory::library,
            L10n::format("资源库中的 %@ 目录。", {parts[0]}),
            "删除前请确认对应应用已不再使用。",
            SafetyLevel::caution,
            ownerName};
}

} // namespace qnt::DirectoryKnowledge
