/*
 * Turns a path into a DirectoryInfo giving the item's title, category, summary, deletion impact
 * and safety level, and maps the two enums to and from raw strings. describe tries the path rules
 * in order against the path, reading "~" as the home folder, and hands Library locations to
 * describeLibrary. If no path rule matches, it falls back to the name rules, then to a generic
 * folder or file description built from counts and size. undeletableItself walks the same path
 * rules to find items that are themselves marked with system risk, or that are a Library folder
 * itself. The rule tables are const function-local statics built on first use.
 */
#include "model/DirectoryKnowledge.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/LibraryRules.h"
#include "platform/PathUtils.h"
#include "services/BookmarkStore.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qnt {
namespace {

// Each enum case paired with its raw string; the row order is the order allCases returns.
constexpr std::array<std::pair<SafetyLevel, std::string_view>, 4> kSafetyLevels{{
    {SafetyLevel::safe, "safe"},
    {SafetyLevel::caution, "caution"},
    {SafetyLevel::dangerous, "dangerous"},
    {SafetyLevel::system, "system"},
}};

constexpr std::array<std::pair<NodeCategory, std::string_view>, 12> kCategories{{
    {NodeCategory::system, "system"},
    {NodeCategory::applications, "applications"},
    {NodeCategory::library, "library"},
    {NodeCategory::developer, "developer"},
    {NodeCategory::media, "media"},
    {NodeCategory::documents, "documents"},
    {NodeCategory::downloads, "downloads"},
    {NodeCategory::cloud, "cloud"},
    {NodeCategory::trash, "trash"},
    {NodeCategory::caches, "caches"},
    {NodeCategory::user, "user"},
    {NodeCategory::other, "other"},
}};

template <typename Enum, std::size_t N>
std::vector<Enum> casesOf(const std::array<std::pair<Enum, std::string_view>, N>& table) {
    std::vector<Enum> cases;
    for (const auto& [value, raw] : table) {
        cases.push_back(value);
    }
    return cases;
}

// Linear search; a value absent from the table gives an empty view.
template <typename Enum, std::size_t N>
std::string_view rawOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value) {
            return raw;
        }
    }
    return {};
}

// Exact, case-sensitive match, so "Safe" gives nothing.
template <typename Enum, std::size_t N>
std::optional<Enum> caseOf(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [value, candidate] : table) {
        if (candidate == raw) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

namespace SafetyLevels {
const std::vector<SafetyLevel>& allCases() {
    // Built on the first call and shared afterwards; C++ initialises the static thread-safely.
    static const std::vector<SafetyLevel> all = casesOf(kSafetyLevels);
    return all;
}
std::string_view rawValue(SafetyLevel level) {
    return rawOf(kSafetyLevels, level);
}
std::optional<SafetyLevel> fromRawValue(std::string_view raw) {
    return caseOf(kSafetyLevels, raw);
}
} // namespace SafetyLevels

namespace NodeCategories {
const std::vector<NodeCategory>& allCases() {
    static const std::vector<NodeCategory> all = casesOf(kCategories);
    return all;
}
std::string_view rawValue(NodeCategory category) {
    return rawOf(kCategories, category);
}
std::optional<NodeCategory> fromRawValue(std::string_view raw) {
    return caseOf(kCategories, raw);
}
// The other category, and any value outside the listed cases, takes the title after the switch.
std::string title(NodeCategory category) {
    switch (category) {
    case NodeCategory::system:
        return L10n::t("系统");
    case NodeCategory::applications:
        return L10n::t("应用");
    case NodeCategory::library:
        return L10n::t("应用数据");
    case NodeCategory::developer:
        return L10n::t("开发");
    case NodeCategory::media:
        return L10n::t("媒体");
    case NodeCategory::documents:
        return L10n::t("文档");
    case NodeCategory::downloads:
        return L10n::t("下载");
    case NodeCategory::cloud:
        return L10n::t("云盘");
    case NodeCategory::trash:
        return L10n::t("废纸篓");
    case NodeCategory::caches:
        return L10n::t("缓存");
    case NodeCategory::user:
        return L10n::t("个人");
    case NodeCategory::other:
        break;
    }
    return L10n::t("其他");
}
} // namespace NodeCategories

namespace DirectoryKnowledge {
namespace {

using C = NodeCategory;
using S = SafetyLevel;

// How a path rule judges a path once prefixLength has found a location's text at its start.
enum class PathTest {
    is,        // the path is one of the locations
    isOrBelow, // the path is one of the locations or lies below it
    personal,  // as isOrBelow; the impact says whether a personal folder or file goes
    appBundle, // the path lies below one of the locations and ends in ".app"; the owner is the bundle
    library,   // as isOrBelow; the Library-folder rules explain it, the location being their prefix
};

struct PathRule {
    PathTest test;
    std::vector<std::string_view> locations; // "~" stands for the real home folder
    Explanation explanation;                 // unused by library rules; personal rules take their impact below
};

// First match wins: the order of the rows is behaviour.
// clang-format off
const std::vector<PathRule>& pathRules() {
    // Examples of the row order at work: "/Applications" itself is taken by the is row before the
    // appBundle row can see it. "~/.Trash" is explained here before the ".trash" name rule is
    // reached. "/Users/Shared" is not caught by the "/Users" row because that row needs equality.
    static const std::vector<PathRule> rules{
        {PathTest::is,        {"/"},                              {"整块磁盘", C::system, S::system, "macOS 的系统卷与数据卷根目录。这里汇总了系统、应用、用户数据和各种缓存。", "系统根目录，禁止删除。请深入到具体目录再判断。"}},
        {PathTest::is,        {"~"},                              {"个人文件夹", C::user, S::system, "当前用户的家目录，包含桌面、文稿、下载、图片、应用数据（~/Library）等。", "整个个人文件夹不能删除。可以展开查看占用较大的子目录。"}},
        {PathTest::is,        {"/Applications", "~/Applications"}, {"应用程序文件夹", C::applications, S::system, "macOS 安装第三方应用的标准位置，所有用户共享。", "文件夹本身不能删除；可以删除其中的单个 App。"}},
        {PathTest::appBundle, {"/Applications", "~/Applications"}, {"应用程序", C::applications, S::caution, "应用本体（Bundle），包含可执行文件、资源、框架和签名。", "删除后应用即被卸载。它的缓存、偏好设置和数据通常还留在 ~/Library，建议在「应用清理」里一并勾选。"}},
        {PathTest::personal,  {"~/Desktop"},                      {"桌面", C::documents, S::caution, "放在桌面的文件，通常是临时工作文件。", ""}},
        {PathTest::personal,  {"~/Documents"},                    {"文稿", C::documents, S::caution, "个人文稿、项目资料、办公文件。", ""}},
        {PathTest::personal,  {"~/Downloads"},                    {"下载", C::downloads, S::caution, "浏览器和应用的下载内容，安装包、压缩包常常堆积在这里。", ""}},
        {PathTest::personal,  {"~/Pictures"},                     {"图片", C::media, S::caution, "照片、截图和图片素材。其中的 Photos Library 是「照片」App 的资料库。", ""}},
        {PathTest::personal,  {"~/Movies"},                       {"影片", C::media, S::caution, "视频文件和视频项目。", ""}},
        {PathTest::personal,  {"~/Music"},                        {"音乐", C::media, S::caution, "音乐文件与「音乐」App 的资料库。", ""}},
        {PathTest::personal,  {"~/Public"},                       {"公共", C::user, S::caution, "本机其他用户可以访问的共享文件夹。", ""}},
        {PathTest::is,        {"~/.Trash"},                       {"废纸篓", C::trash, S::safe, "已删除但尚未清空的文件。清空后才会真正释放磁盘空间。", "清空废纸篓会永久删除这些文件，无法恢复。"}},
        {PathTest::library,   {"~/Library"},                      {}},
        {PathTest::library,   {"/Library"},                       {}},
        {PathTest::isOrBelow, {"/System"},                        {"macOS 系统", C::system, S::system, "操作系统的核心文件与系统应用（SIP 保护）。", "系统目录，禁止删除。修改或删除会导致系统无法启动。"}},
        {PathTest::is,        {"/Users"},                         {"所有用户", C::user, S::system, "本机用户的家目录集合，或所有用户共享的文件夹。", "包含所有用户的账号数据，禁止删除。"}},
        {PathTest::is,        {"/Users/Shared"},                  {"共享文件夹", C::user, S::caution, "本机用户的家目录集合，或所有用户共享的文件夹。", "共享数据，删除前确认其他用户是否仍在使用。"}},
        {PathTest::isOrBelow, {"/usr", "/bin", "/sbin", "/etc", "/var", "/private", "/dev", "/cores"},
                                                                  {"系统目录", C::system, S::system, "macOS 运行时依赖的系统文件与私有数据。", "系统目录，禁止删除。"}},
        {PathTest::isOrBelow, {"/opt/homebrew"},                  {"Homebrew", C::developer, S::dangerous, "Homebrew 安装的命令行工具与依赖库。", "删除会移除已安装的命令行软件；可用 `brew` 重新安装。建议先用 `brew cleanup` 清理缓存。"}},
        {PathTest::isOrBelow, {"/Volumes"},                       {"外接卷", C::system, S::dangerous, "挂载的外接硬盘、U 盘、网络卷或磁盘映像。", "删除可能造成数据丢失或卷无法访问。"}},
    };
    return rules;
}

enum class NameTest {
    is,       // the lower-cased name is one of the names
    endsWith, // the lower-cased name ends with one of the suffixes
};

struct NameRule {
    NameTest test;
    std::vector<std::string_view> names;
    Explanation explanation;
};

// Well-known folder and package names; files match too. First match wins.
const std::vector<NameRule>& nameRules() {
    // Names are compared lower-cased, so "DerivedData" matches "deriveddata", and "Photos
    // Library.photoslibrary" matches by suffix.
    static const std::vector<NameRule> rules{
        {NameTest::is,       {"node_modules"},                                 {"Node.js 依赖", C::developer, S::safe, "JavaScript 项目的第三方依赖，通常体积很大且文件数极多。", "可安全删除，在项目里重新执行 npm/pnpm/yarn install 即可恢复。"}},
        {NameTest::is,       {".git", ".svn", ".hg"},                          {"版本库元数据", C::developer, S::dangerous, "Git/SVN 的提交历史与对象库。", "删除会丢失本地提交历史与分支信息，请确认已推送到远端。"}},
        {NameTest::is,       {".build", "deriveddata", "build", "target", "dist", ".next", ".nuxt", ".output", ".turbo", ".parcel-cache"},
                                                                               {"构建产物", C::developer, S::safe, "编译/打包生成的中间文件和产物，可以重新生成。", "通常可安全删除，重新构建即可恢复；删除后首次构建会变慢。"}},
        {NameTest::is,       {".venv", "venv", "env", "__pycache__", ".pytest_cache", ".mypy_cache"},
                                                                               {"Python 环境/缓存", C::developer, S::safe, "Python 虚拟环境或字节码缓存。", "可删除并重新创建（pip install / 重新运行），不会影响源码。"}},
        {NameTest::is,       {".gradle", ".m2", ".cargo", ".rustup", ".npm", ".pnpm-store", ".yarn", ".conda", ".cache", ".cocoapods"},
                                                                               {"开发工具缓存", C::developer, S::safe, "包管理器/构建工具的下载缓存与索引。", "可安全删除，下次构建会重新下载依赖（需要网络，首次较慢）。"}},
        {NameTest::endsWith, {".photoslibrary"},                               {"照片图库", C::media, S::dangerous, "「照片」App 的图片、视频与数据库。", "这是个人照片数据，删除会永久丢失照片。请在「照片」App 中管理。"}},
        {NameTest::endsWith, {".musiclibrary", ".tvlibrary"},                  {"媒体资料库", C::media, S::dangerous, "「音乐」/「TV」App 的媒体资料库。", "删除会丢失资料库元数据与已下载内容。"}},
        {NameTest::endsWith, {".fcpbundle", ".logicx", ".band"},               {"创作项目", C::media, S::dangerous, "Final Cut / Logic 等项目包，体积通常很大。", "这是项目工程文件，删除会丢失素材与编辑内容。"}},
        {NameTest::is,       {".docker", "docker.raw", ".ollama", ".lmstudio", "orbstack"},
                                                                               {"虚拟机/容器镜像", C::developer, S::caution, "Docker、OrbStack 或本地大模型的磁盘镜像。", "删除会移除对应镜像/模型，需要重新下载。请先确认没有正在运行的工作负载。"}},
        {NameTest::endsWith, {".sparsebundle", ".dmg", ".iso", ".sparseimage"}, {"磁盘映像", C::documents, S::caution, "磁盘映像/安装镜像，往往体积很大。", "安装完成后通常可删除；如果里面存放了数据，请先挂载确认。"}},
        {NameTest::is,       {".trash"},                                       {"废纸篓", C::trash, S::safe, "已删除的文件会先进入这里。", "清空后会永久释放空间。"}},
    };
    return rules;
}

// A summary that states the file's size: translated, then filled.
using SizedText = std::string (*)(const std::string& size);

// sizedSummary and summary are alternatives: rows whose summary states the size give a function
// and leave summary empty.
struct FileRule {
    std::vector<std::string_view> extensions; // lower-cased
    std::string_view title;
    NodeCategory category;
    SizedText sizedSummary; // when null, summary is used as it stands
    std::string_view summary;
    std::string_view impact;
};

// Files by extension; hidden files and the catch-all follow in describeFile. Safety is caution.
const std::vector<FileRule>& fileRules() {
    static const std::vector<FileRule> rules{
        {{"dmg", "pkg", "iso", "zip", "rar", "7z", "tar", "gz", "xz"}, "安装包/压缩包", C::documents,
         [](const std::string& size) { return L10n::format("归档或安装镜像，共 %@。安装/解压后通常不再需要。", {size}); }, "", "删除后如果还需要，只能重新下载。"},
        {{"mp4", "mov", "mkv", "avi", "m4v", "flv", "wmv"}, "视频文件", C::media,
         [](const std::string& size) { return L10n::format("视频文件，共 %@。", {size}); }, "", "个人媒体文件，删除前请确认。"},
        {{"jpg", "jpeg", "png", "heic", "gif", "tiff", "raw", "psd", "ai", "sketch", "fig"}, "图片/设计文件", C::media,
         [](const std::string& size) { return L10n::format("图片或设计源文件，共 %@。", {size}); }, "", "个人文件，删除前请确认。"},
        {{"xcarchive", "ipa", "app"}, "应用归档", C::applications,
         nullptr, "应用安装包或 Xcode 归档。", "删除后无法重新安装该版本，发布前请确认。"},
        {{"db", "sqlite", "sqlite3"}, "数据库文件", C::library,
         [](const std::string& size) { return L10n::format("应用或系统的数据库文件，共 %@。", {size}); }, "", "可能包含应用的全部数据，删除前请确认。"},
    };
    return rules;
}
// clang-format on

bool contains(const std::vector<std::string_view>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Length of the location's text when path starts with it ("~" being home), else nothing.
std::optional<std::size_t> prefixLength(std::string_view path, std::string_view home, std::string_view location) {
    // Only the text is compared, not the boundary. For home "/Users/a", "~/Music" gives 14 for
    // "/Users/a/Music/x", and "/Applications2" still gives 13 for "/Applications"; matches then
    // checks what follows.
    std::string_view base;
    if (location.starts_with('~')) {
        base = home;
        location.remove_prefix(1);
    }
    if (!path.starts_with(base) || !path.substr(base.size()).starts_with(location)) {
        return std::nullopt;
    }
    return base.size() + location.size();
}

bool matches(PathTest test, std::string_view path, std::size_t length) {
    // below needs a '/' right after the matched text, which keeps "/Applications2" from counting
    // as below "/Applications".
    const bool same = path.size() == length;
    const bool below = path.size() > length && path[length] == '/';
    switch (test) {
    case PathTest::is:
        return same;
    case PathTest::appBundle:
        // Any name ending in ".app" below the location, at any depth, such as
        // "/Applications/Utilities/Terminal.app"; "/Applications/Foo.app/Contents" does not end so
        // and fails.
        return below && path.ends_with(".app");
    case PathTest::isOrBelow:
    case PathTest::personal:
    case PathTest::library:
        break;
    }
    return same || below;
}

// Drops the extension and the dot before it, so "Safari.app" gives "Safari"; a name without an
// extension is kept whole.
std::string withoutExtension(const std::string& name) {
    const std::string extension = PathUtils::extension(name);
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

// Only a to z change; every other byte, including those of UTF-8 sequences, is kept.
std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return text;
}

// Applies to files and folders alike; a hit returns the rule's information whatever the size.
std::optional<DirectoryInfo> describeByName(const std::string& name) {
    const std::string lower = PathUtils::toLower(name);
    for (const NameRule& rule : nameRules()) {
        const bool hit = rule.test == NameTest::is
                             ? contains(rule.names, lower)
                             : std::any_of(rule.names.begin(), rule.names.end(),
                                           [&](std::string_view s) { return lower.ends_with(s); });
        if (hit) {
            return rule.explanation.info();
        }
    }
    return std::nullopt;
}

DirectoryInfo describeFile(const std::string& name, std::int64_t size) {
    // The extension is matched lower-cased, so "Movie.MOV" takes the video row. The size is
    // formatted once for whichever summary needs it.
    const std::string extension = PathUtils::toLower(PathUtils::extension(name));
    const std::string sizeText = formattedBytesShort(size);
    for (const FileRule& rule : fileRules()) {
        if (contains(rule.extensions, extension)) {
            return {std::string(rule.title),
                    rule.category,
                    rule.sizedSummary ? rule.sizedSummary(sizeText) : std::string(rule.summary),
                    std::string(rule.impact),
                    S::caution,
                    std::nullopt};
        }
    }
    // A hidden file with a listed extension has already been taken by the rows above; only the
    // rest arrive here.
    if (PathUtils::toLower(name).starts_with('.')) {
        return {"隐藏文件", C::other,    "以点开头的隐藏文件/配置。", "可能被某个工具或应用使用，删除前请确认。",
                S::caution, std::nullopt};
    }
    // For example, "notes.txt" gets "TXT" filled into the "%@ 文件" format; a file without an
    // extension gets the plain title.
    std::string title = extension.empty() ? L10n::t("文件") : L10n::format("%@ 文件", {upperAscii(extension)});
    return {std::move(title),
            C::other,
            L10n::format("普通文件，共 %@。", {sizeText}),
            "删除后会移到废纸篓，可从废纸篓恢复。",
            S::caution,
            std::nullopt};
}

// With lowerBounds, the figures cover only what could be read, so the texts say "at least". A
// count below one means nothing was counted, and the texts then speak only of unreadable content.
DirectoryInfo describeFolder(const std::string& name, std::int64_t fileCount, std::int64_t size, Figures figures) {
    const Count count = Count::grouped(fileCount);
    if (figures == Figures::lowerBounds) {
        // What could not be read is neither counted nor measured: no figure promises it is all.
        const bool noneCounted = fileCount < 1;
        return {name,
                C::other,
                noneCounted
                    ? L10n::t("普通文件夹，其中有无法读取的内容。")
                    : L10n::format("普通文件夹，包含至少 %@ 个文件，共至少 %@。", {count, formattedBytesShort(size)}),
                noneCounted ? L10n::t("删除会连同其中无法读取的内容一起移到废纸篓，可从废纸篓恢复。")
                            : L10n::format("删除会连同其中至少 %@ 个文件一起移到废纸篓，可从废纸篓恢复。", {count}),
                S::caution,
                std::nullopt};
    }
    // A folder without files gets a summary with no figures, while the impact below states the
    // count in every case, 0 included.
    std::string summary = fileCount < 1
                              ? L10n::t("普通文件夹。")
                              : L10n::format("普通文件夹，包含 %@ 个文件，共 %@。", {count, formattedBytesShort(size)});
    return {name,
            C::other,
            std::move(summary),
            L10n::format("删除会连同其中的 %@ 个文件一起移到废纸篓，可从废纸篓恢复。", {count}),
            S::caution,
            std::nullopt};
}

// The static is initialised once, on first use, and later calls return the same string.
const std::string& cachedRealHome() {
    // The user database does not change while the program runs, and describe runs for every
    // drawn tile: one look-up for the process is enough.
    static const std::string home = PathUtils::standardize(BookmarkStore::realHomeDirectory());
    return home;
}

} // namespace

// Uses the process's real home folder; the other overload takes the home as a parameter instead.
DirectoryInfo describe(const std::string& path, const std::string& name, bool isDirectory,
                       const std::optional<std::string>& ownerName, std::int64_t fileCount, std::int64_t size,
                       Figures figures) {
    return describe(path, name, isDirectory, ownerName, fileCount, size, cachedRealHome(), figures);
}

DirectoryInfo describe(const std::string& path, const std::string& name, bool isDirectory,
                       const std::optional<std::string>& ownerName, std::int64_t fileCount, std::int64_t size,
                       std::string_view home, Figures figures) {
    // Each rule tries its locations in order, and the first location that both prefixes the path
    // and passes the rule's test decides. A rule whose locations all fail passes on to the next
    // rule.
    for (const PathRule& rule : pathRules()) {
        for (std::string_view location : rule.locations) {
            const auto length = prefixLength(path, home, location);
            if (!length || !matches(rule.test, path, *length)) {
                continue;
            }
            switch (rule.test) {
            case PathTest::library:
                // The rest of the path after the location goes to describeLibrary together with
                // the location: "/Caches/x" for "~/Library/Caches/x", or an empty text for the
                // Library folder itself.
                return describeLibrary(std::string_view(path).substr(*length), ownerName, location);
            case PathTest::appBundle:
                return rule.explanation.info(withoutExtension(name));
            case PathTest::personal: {
                DirectoryInfo info = rule.explanation.info();
                // Personal rows keep the rest of their information; only the impact depends on
                // whether the item is a folder.
                info.impact = isDirectory
                                  ? "这是个人文件目录。删除会连同其中所有文件一起移到废纸篓，请确认没有需要保留的内容。"
                                  : "这是个人文件。删除后会移到废纸篓，可从废纸篓恢复。";
                return info;
            }
            case PathTest::is:
            case PathTest::isOrBelow:
                break;
            }
            // Reached only by is and isOrBelow rows.
            return rule.explanation.info();
        }
    }
    // No path rule applied, so the name rules come next, then the generic description from counts
    // and size.
    if (auto named = describeByName(name)) {
        return *named;
    }
    return isDirectory ? describeFolder(name, fileCount, size, figures) : describeFile(name, size);
}

// Gives a description when the rule that explains the path marks the item itself as undeletable,
// else nothing.
std::optional<DirectoryInfo> undeletableItself(std::string_view path, std::string_view home) {
    for (const PathRule& rule : pathRules()) {
        for (std::string_view location : rule.locations) {
            const auto length = prefixLength(path, home, location);
            if (!length || !matches(rule.test, path, *length)) {
                continue;
            }
            // The first rule that explains the path decides, as in describe: a rule about the
            // item alone with the system's risk, or a Library folder itself.
            if (rule.test == PathTest::is && rule.explanation.safety == S::system) {
                return rule.explanation.info();
            }
            // Only the Library folder itself: a path below it matches the library row too, but
            // falls through to nothing.
            if (rule.test == PathTest::library && path.size() == *length) {
                return describeLibrary({}, std::nullopt, location);
            }
            // Any other first match ends the search with nothing, for example "~/.Trash" with safe
            // risk, or a path in "/System" under its isOrBelow row.
            return std::nullopt;
        }
    }
    // No rule matched the path at all.
    return std::nullopt;
}

} // namespace DirectoryKnowledge
} // namespace qnt
