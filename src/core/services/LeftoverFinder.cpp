/*
 * Finds what an application leaves in the user's Library folder and measures each item. A Search
 * object runs a fixed sequence of probes: standard path templates, by-host preferences, group
 * containers, launch agents, a bounded walk of Application Support and Caches, log and cache
 * folders inside the app's data folders, and crash reports. Every probe feeds addCandidate, which
 * drops paths already seen, items outside the real sub-folder and second paths to the same item.
 * find then sizes all candidates on worker threads, takes separately listed logs and caches off
 * their Application Support folder, and sorts the result with the application bundle first.
 */
#include "services/LeftoverFinder.h"

#include "engine/FileSizeCalculator.h"
#include "model/SharedBlocks.h"
#include "platform/FileQueries.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/UnicodeText.h"
#include "platform/WorkerThreads.h"
#include "services/BookmarkStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qnt::LeftoverFinder {
namespace {

// One standard path is built as Library + prefix + name + suffix. The folder field names the
// sub-folder that this path must stay inside, both as text and, in addCandidate, after links are
// resolved.
struct Template {
    std::string_view folder; // the Library sub-folder the path must stay in
    std::string_view prefix; // text before the name, relative to the Library folder
    std::string_view suffix; // text after the name
    LeftoverKind kind;
};

// Each name is tried against all ten templates in this order. For example, the name "Foo" gives
// Library/Preferences/Foo.plist and Library/Cookies/Foo.binarycookies, and the latter is listed
// under kind other.
constexpr std::array<Template, 10> standardTemplates{{
    {"Application Support", "Application Support/", "", LeftoverKind::appSupport},
    {"Caches", "Caches/", "", LeftoverKind::caches},
    {"Logs", "Logs/", "", LeftoverKind::logs},
    {"Preferences", "Preferences/", ".plist", LeftoverKind::preferences},
    {"Saved Application State", "Saved Application State/", ".savedState", LeftoverKind::savedState},
    {"Containers", "Containers/", "", LeftoverKind::container},
    {"WebKit", "WebKit/", "", LeftoverKind::webkit},
    {"HTTPStorages", "HTTPStorages/", "", LeftoverKind::httpStorages},
    {"Application Scripts", "Application Scripts/", "", LeftoverKind::applicationScripts},
    {"Cookies", "Cookies/", ".binarycookies", LeftoverKind::other},
}};

// These sets are compared with the lower-cased folder name, so "Logs", "Crashpad" or "GPUCache"
// inside a data folder match too.
const std::unordered_set<std::string> logFolderNames{"logs", "log", "crashpad", "crashreports", "diagnosticreports"};
const std::unordered_set<std::string> cacheFolderNames{
    "cache",       "caches",    "gpucache",      "code cache", "cachestorage", "service worker", "blob_storage",
    "shadercache", "dawncache", "grshadercache", "cache2",     "tmp",          "temp",
};

// Byte cap (512 KiB) handed to readFile for a launch agent's property list; a file that readFile
// refuses is not searched by content.
constexpr std::size_t launchAgentReadLimit = 524288;
// Number of matches taken from one crash-report folder before its listing stops.
constexpr int crashReportsPerFolder = 20;

// Whether a file name begins with an application's name or identifier as a whole: followed by
// ".", "_", "-" or nothing. "com.acme.foo.agent.plist" is Foo's; "com.acme.food.agent.plist" and
// "foodie.helper.plist" belong to another application whose name merely starts the same way.
bool beginsWithName(std::string_view fileName, std::string_view name) {
    if (name.empty() || !fileName.starts_with(name)) {
        return false;
    }
    return fileName.size() == name.size() ||
           std::string_view("._-").find(fileName[name.size()]) != std::string_view::npos;
}

// Whether a text mentions the name where the name ends: the character after it does not go on
// spelling a longer name (a letter, a digit or any non-ASCII byte), so the agent of
// "com.acme.food" does not mention "com.acme.foo", while "com.acme.foo.helper" and
// "/applications/foo.app/contents" do.
bool mentions(std::string_view text, std::string_view name) {
    // An empty name would be found everywhere, so it never counts.
    if (name.empty()) {
        return false;
    }
    // Each search restarts one byte after the last hit, so a later occurrence can still qualify
    // when an earlier one runs on into a longer name. For example, in "com.acme.food
    // com.acme.foo/" the second hit matches.
    for (auto at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        const std::size_t next = at + name.size();
        if (next == text.size()) {
            return true;
        }
        const auto c = static_cast<unsigned char>(text[next]);
        if (c < 0x80 && std::isalnum(c) == 0) {
            return true;
        }
    }
    return false;
}

// Maps each kind to one of three safety levels. Kinds not named here, such as appSupport,
// preferences, container, launchAgent and other, fall to caution.
SafetyLevel riskOf(LeftoverKind kind) {
    switch (kind) {
    case LeftoverKind::appBundle:
    case LeftoverKind::caches:
    case LeftoverKind::savedState:
    case LeftoverKind::logs:
    case LeftoverKind::webkit:
    case LeftoverKind::httpStorages:
    case LeftoverKind::crashReports:
    case LeftoverKind::receipt:
        return SafetyLevel::safe;
    case LeftoverKind::groupContainer:
    case LeftoverKind::launchDaemon:
    case LeftoverKind::privilegedHelper:
        return SafetyLevel::dangerous;
    default:
        return SafetyLevel::caution;
    }
}

// Gives the order of kinds inside one safety level when find sorts; the trailing return covers a
// value outside the named kinds.
int rankOf(LeftoverKind kind) {
    switch (kind) {
    case LeftoverKind::appBundle:
        return 0;
    case LeftoverKind::caches:
        return 1;
    case LeftoverKind::logs:
        return 2;
    case LeftoverKind::savedState:
        return 3;
    case LeftoverKind::webkit:
        return 4;
    case LeftoverKind::httpStorages:
        return 5;
    case LeftoverKind::crashReports:
        return 6;
    case LeftoverKind::appSupport:
        return 7;
    case LeftoverKind::preferences:
        return 8;
    case LeftoverKind::container:
        return 9;
    case LeftoverKind::applicationScripts:
        return 10;
    case LeftoverKind::launchAgent:
        return 11;
    case LeftoverKind::groupContainer:
        return 12;
    case LeftoverKind::launchDaemon:
        return 13;
    case LeftoverKind::privilegedHelper:
        return 14;
    case LeftoverKind::receipt:
        return 15;
    case LeftoverKind::other:
        return 16;
    }
    return 16;
}

// A found path before it is measured. The note stays empty here, and find falls back to the kind's
// standard note; identity comes from lstat of the path.
struct Candidate {
    std::string url;
    LeftoverKind kind;
    std::string reason;
    bool isDirectory = false;
    std::optional<std::string> note;
    ItemIdentity identity;
};

// The state of one search; nothing survives the call.
class Search {
public:
    // Lower-cases the bundle ID, bundle path and name once for the case-insensitive comparisons
    // below, and resolves the Library folder's real location once for every containment check.
    Search(const InstalledApp& app, const std::string& home)
        : m_app(app), m_lib(home + "/Library"), m_realLib(realPath(m_lib)),
          m_bundleIDLower(UnicodeText::lowercased(app.bundleID)), m_bundlePathLower(UnicodeText::lowercased(app.url)),
          m_nameLower(UnicodeText::lowercased(app.name)) {}

    // The order matters. addCandidate keeps the first kind and reason given for a path, so a
    // folder found by a standard template keeps those over a later nested match. collectNames must
    // fill m_names before searchStandardFolders, and searchInsideAppSupport reads the appSupport
    // candidates that the earlier steps added.
    std::vector<Candidate> run() {
        addCandidate(m_app.url, LeftoverKind::appBundle, "应用安装位置", std::nullopt);
        collectNames();
        searchStandardFolders();
        searchByHostPreferences();
        searchGroupContainers();
        scanLaunchItems("LaunchAgents", LeftoverKind::launchAgent);
        scanNested("Application Support", LeftoverKind::appSupport, 3, 1200);
        scanNested("Caches", LeftoverKind::caches, 2, 600);
        searchInsideAppSupport();
        searchCrashReports("Logs/DiagnosticReports");
        searchCrashReports("Logs/DiagnosticReports/Retired");
        return std::move(m_candidates);
    }

private:
    // Joins as text under the Library folder as given, without resolving links.
    std::string lib(std::string_view relative) const { return m_lib + "/" + std::string(relative); }

    // The Library sub-folder, as it really lies inside the real Library folder.
    std::string realSubfolder(std::string_view sub) const {
        // Empty when the Library folder itself could not be resolved, and that makes every check
        // depending on it fail.
        return m_realLib.empty() ? std::string() : m_realLib + "/" + std::string(sub);
    }

    // The folder is that sub-folder itself, not a link to somewhere else: only then is it listed.
    bool isRealSubfolder(const std::string& folder, std::string_view sub) const {
        const std::string real = realSubfolder(sub);
        // For example, a Caches folder that is a link to another disk resolves elsewhere, so it is
        // neither listed nor searched.
        return !real.empty() && realPath(folder) == real;
    }

    // sub: the Library sub-folder the path was built under; the item must really lie inside it
    // (the item itself is not followed: a link there is offered as the link).
    void addCandidate(const std::string& url, LeftoverKind kind, const char* reason,
                      std::optional<std::string_view> sub) {
        // Standardizing first makes two spellings of one path share an entry in m_seenPaths; a
        // path that does not exist is never offered.
        const std::string path = PathUtils::standardize(url);
        if (m_seenPaths.contains(path) || !FileQueries::exists(path)) {
            return;
        }
        if (sub) {
            const std::string real = realSubfolder(*sub);
            // Only the parent is resolved. A link as the last component is therefore offered as
            // the link itself, while a link along the way that leads out of the sub-folder rejects
            // the path.
            if (real.empty() || !PathUtils::isSameOrBelow(realPath(PathUtils::deletingLastComponent(path)), real)) {
                return;
            }
        }
        struct stat st {};
        // lstat does not follow a final link, so the identity is that of the link; when lstat
        // fails, the lower-cased path serves as the key.
        const bool examined = lstat(path.c_str(), &st) == 0;
        const std::string identity =
            examined ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) : UnicodeText::lowercased(path);
        // A second path to the same device and inode, such as a hard link, is dropped after the
        // first one is kept.
        if (!m_seenIdentities.insert(identity).second) {
            return;
        }
        m_seenPaths.insert(path);
        // isDirectory reports whether the item itself is a folder, and searchInsideAppSupport
        // relies on that to leave links out.
        m_candidates.push_back({url, kind, reason, FileQueries::isDirectoryItself(url), std::nullopt,
                                examined ? ItemIdentity::of(st) : ItemIdentity{}});
    }

    void appendName(const std::optional<std::string>& value) {
        // Names shorter than three characters are dropped. A name already present in another
        // letter case is dropped too, so the first spelling is the one kept.
        if (!value || UnicodeText::characterCount(*value) < 3) {
            return;
        }
        const std::string lower = UnicodeText::lowercased(*value);
        for (const auto& name : m_names) {
            if (UnicodeText::lowercased(name) == lower) {
                return;
            }
        }
        m_names.push_back(*value);
    }

    void appendLastPiece(const std::string& text, std::string_view separators) {
        // Only the last piece is taken, and only when it has four or more characters and is not a
        // generic token. For example, "com.acme.photoeditor" adds "photoeditor", while "Foo - Pro"
        // gives "Pro", which is too short.
        const auto pieces = UnicodeText::split(text, separators);
        if (pieces.empty()) {
            return;
        }
        const std::string& last = pieces.back();
        if (UnicodeText::characterCount(last) >= 4 &&
            !AppInventory::genericTokens().contains(UnicodeText::lowercased(last))) {
            appendName(last);
        }
    }

    void collectNames() {
        // Tried in this order, so m_names starts with the bundle ID, and each name keeps the
        // spelling that arrived first.
        appendName(m_app.bundleID);
        appendName(m_app.electronName);
        appendName(m_app.name);
        appendName(m_app.bundleName);
        appendLastPiece(m_app.bundleID, ".");
        appendLastPiece(m_app.name, " -");
    }

    void searchStandardFolders() {
        for (const auto& name : m_names) {
            // Names come from the bundle's own files: only a single path component may become
            // part of a path, or "../../Documents" would offer ~/Documents as a cache.
            const auto component = pathComponentName(name);
            if (!component) {
                continue;
            }
            for (const auto& tmpl : standardTemplates) {
                // For example, component "Foo" with the Preferences template gives
                // Library/Preferences/Foo.plist.
                const std::string url = m_lib + "/" + std::string(tmpl.prefix) + *component + std::string(tmpl.suffix);
                const std::string folder = PathUtils::standardize(lib(tmpl.folder));
                // A second guard after pathComponentName: a path whose standardized form is not
                // strictly below the template's sub-folder is skipped.
                if (!PathUtils::standardize(url).starts_with(folder + "/")) {
                    continue;
                }
                // The template's folder is passed as sub, so the item must also lie inside that
                // sub-folder after links are resolved.
                addCandidate(url, tmpl.kind, "标准路径匹配", tmpl.folder);
            }
        }
    }

    void searchByHostPreferences() {
        // Without a bundle ID the prefix would be a lone "." and could match unrelated files.
        if (m_bundleIDLower.empty()) {
            return;
        }
        constexpr std::string_view sub = "Preferences/ByHost";
        const std::string folder = lib(sub);
        if (!isRealSubfolder(folder, sub)) {
            return;
        }
        for (const auto& name : FileQueries::listNames(folder)) {
            // For example, with bundle ID com.acme.foo, a file "com.acme.foo.<host id>.plist"
            // matches in any letter case. "com.acme.food.plist" does not, because a "." must
            // follow the ID.
            if (UnicodeText::lowercased(name).starts_with(m_bundleIDLower + ".")) {
                addCandidate(folder + "/" + name, LeftoverKind::preferences, "按设备偏好设置匹配", sub);
            }
        }
    }

    void searchGroupContainers() {
        constexpr std::string_view sub = "Group Containers";
        const std::string folder = lib(sub);
        if (!isRealSubfolder(folder, sub)) {
            return;
        }
        for (const auto& name : FileQueries::listNames(folder)) {
            const std::string lower = UnicodeText::lowercased(name);
            // A name matches an identifier of six or more characters either exactly or as the tail
            // after a "."; for example, "ABCDE12345.com.acme.foo" lower-cased ends with
            // ".com.acme.foo". The lower-cased name is compared with the identifier as stored.
            const bool matches = std::any_of(m_app.identifiers.begin(), m_app.identifiers.end(), [&](const auto& id) {
                return UnicodeText::characterCount(id) >= 6 && (lower == id || lower.ends_with("." + id));
            });
            if (matches) {
                addCandidate(folder + "/" + name, LeftoverKind::groupContainer, "Group Container 后缀匹配", sub);
            }
        }
    }

    void scanLaunchItems(std::string_view sub, LeftoverKind kind) {
        const std::string folder = lib(sub);
        if (!isRealSubfolder(folder, sub)) {
            return;
        }
        for (const auto& name : FileQueries::listNames(folder)) {
            // Only property lists are considered, judged by extension in any letter case.
            if (UnicodeText::lowercased(PathUtils::extension(name)) != "plist") {
                continue;
            }
            const std::string path = folder + "/" + name;
            const std::string lower = UnicodeText::lowercased(name);
            // A match by file name is taken without reading the file; the bundle ID or a strong
            // identifier must begin the name as a whole.
            const bool byName = beginsWithName(lower, m_bundleIDLower) ||
                                std::any_of(m_app.strongIdentifiers.begin(), m_app.strongIdentifiers.end(),
                                            [&](const auto& id) { return beginsWithName(lower, id); });
            if (byName) {
                addCandidate(path, kind, "启动项名称匹配", sub);
                continue;
            }
            // Otherwise the content is read and lower-cased with invalid bytes replaced, so a
            // binary or partly invalid file can still be searched; an unreadable file is skipped.
            const auto bytes = FileQueries::readFile(path, launchAgentReadLimit);
            if (!bytes) {
                continue;
            }
            const std::string text = UnicodeText::lowercasedLossy(*bytes);
            // Looks for the bundle's path or its bundle ID ending at a name boundary.
            if (mentions(text, m_bundlePathLower) || mentions(text, m_bundleIDLower)) {
                addCandidate(path, kind, "启动项内容引用了该应用", sub);
            }
        }
    }

    void scanNested(std::string_view sub, LeftoverKind kind, int maxDepth, int budget) {
        const std::string root = lib(sub);
        if (!isRealSubfolder(root, sub)) {
            return;
        }
        // Breadth-first walk. The budget counts folder listings, not entries, so at most budget
        // folders are listed however wide they are.
        std::deque<std::pair<std::string, int>> queue{{root, 0}};
        int listings = 0;
        while (!queue.empty() && listings < budget) {
            auto [folder, depth] = std::move(queue.front());
            queue.pop_front();
            ++listings;
            for (const auto& name : FileQueries::listNames(folder)) {
                const std::string path = folder + "/" + name;
                // A link is not entered: it could lead out of the Library folder or round in a loop.
                if (!FileQueries::isDirectoryItself(path)) {
                    continue;
                }
                const std::string lower = UnicodeText::lowercased(name);
                // A matching folder is offered and not entered, so nothing below it is offered
                // separately. With maxDepth 3, folders at depths 0, 1 and 2 are listed; the
                // sub-folders of a depth-2 folder are examined but not queued, since 2 + 1 < 3
                // fails.
                if (m_app.strongIdentifiers.contains(lower) || m_app.weakIdentifiers.contains(lower)) {
                    addCandidate(path, kind, "嵌套目录名称匹配，请确认", sub);
                } else if (depth + 1 < maxDepth) {
                    queue.emplace_back(path, depth + 1);
                }
            }
        }
    }

    void searchInsideAppSupport() {
        // The folders are copied out first because addCandidate appends to m_candidates, and
        // appending during the loop would invalidate iteration over it.
        std::vector<std::string> dataFolders;
        for (const auto& candidate : m_candidates) {
            // A link to a folder elsewhere is offered as the link; what lies at its end is not searched.
            if (candidate.kind == LeftoverKind::appSupport && candidate.isDirectory) {
                dataFolders.push_back(candidate.url);
            }
        }
        for (const auto& folder : dataFolders) {
            for (const auto& name : FileQueries::listNames(folder)) {
                const std::string lower = UnicodeText::lowercased(name);
                // Looks one level deep only, matching the lower-cased entry name; the matches keep
                // Application Support as their sub-folder for the containment check in
                // addCandidate.
                if (logFolderNames.contains(lower)) {
                    addCandidate(folder + "/" + name, LeftoverKind::logs, "应用数据内的日志", "Application Support");
                } else if (cacheFolderNames.contains(lower)) {
                    addCandidate(folder + "/" + name, LeftoverKind::caches, "应用数据内的缓存", "Application Support");
                }
            }
        }
    }

    void searchCrashReports(std::string_view sub) {
        const std::string folder = lib(sub);
        if (!isRealSubfolder(folder, sub)) {
            return;
        }
        int considered = 0;
        for (const auto& name : FileQueries::listNames(folder)) {
            const std::string path = folder + "/" + name;
            // Only files count; folders inside the reports folder are skipped.
            if (FileQueries::isDirectoryItself(path)) {
                continue;
            }
            const std::string lower = UnicodeText::lowercased(name);
            // The report name must begin with the application's name or bundle ID as a whole: for
            // example, "foo-1.ips" counts for Foo but "foobar-1.ips" does not.
            if (!beginsWithName(lower, m_nameLower) && !beginsWithName(lower, m_bundleIDLower)) {
                continue;
            }
            addCandidate(path, LeftoverKind::crashReports, "崩溃报告匹配", sub);
            // Counts matches, including those that addCandidate drops as duplicates, and stops the
            // listing at the limit.
            if (++considered == crashReportsPerFolder) {
                break;
            }
        }
    }

    // Held by reference, so the application must outlive the search; find builds and runs the
    // search in one expression.
    const InstalledApp& m_app;
    const std::string m_lib;
    const std::string m_realLib; // where the Library folder really lies; empty when it is missing
    const std::string m_bundleIDLower;
    const std::string m_bundlePathLower;
    const std::string m_nameLower;
    // Candidate names for the path templates, in insertion order and unique ignoring letter case.
    std::vector<std::string> m_names;
    std::vector<Candidate> m_candidates;
    // Standardized paths already offered; m_seenIdentities holds device:inode keys, or lower-cased
    // paths where lstat failed.
    std::unordered_set<std::string> m_seenPaths;
    std::unordered_set<std::string> m_seenIdentities;
};

// Takes the names a nested item holds off its folder's linked files. A file the folder still
// holds a name of outside the nested item keeps its blocks in the folder: returns the bytes of
// those, which the folder's size keeps when the nested item's size is taken off it.
std::int64_t withoutNames(std::vector<LinkedFile>& folder, const std::vector<LinkedFile>& nested) {
    // Nothing is taken off when either list is empty.
    if (folder.empty() || nested.empty()) {
        return 0;
    }
    // Indexes the folder's linked files by identity; when an identity repeats, its first index is
    // kept.
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> at;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        at.emplace(folder[i].identity, i);
    }
    std::unordered_set<std::size_t> touched;
    for (const LinkedFile& inner : nested) {
        if (const auto it = at.find(inner.identity); it != at.end()) {
            LinkedFile& file = folder[it->second];
            // Takes off as many names as the nested items hold, never going below zero. For
            // example, a file with 2 names in the folder and 1 in a nested cache keeps 1, so its
            // bytes are counted as kept.
            file.names -= std::min(file.names, inner.names);
            touched.insert(it->second);
        }
    }
    std::int64_t kept = 0;
    for (const std::size_t i : touched) {
        // Only touched files that still have names add to the kept bytes; a file whose names all
        // lie in nested items is removed from the folder's list below.
        kept += folder[i].names > 0 ? folder[i].bytes : 0;
    }
    std::erase_if(folder, [](const LinkedFile& file) { return file.names == 0; });
    return kept;
}

std::vector<FileSizeResult> measureAll(const std::vector<Candidate>& candidates) {
    std::vector<FileSizeResult> results(candidates.size());
    std::atomic<std::size_t> next{0};
    // Starts one worker per candidate, up to the number of cores. Each worker takes the next
    // unmeasured index from the shared counter until none is left, so each result slot is written
    // by exactly one worker.
    runOnWorkers(std::min<std::size_t>(candidates.size(), availableCores()), [&](std::size_t) {
        for (std::size_t i = next++; i < candidates.size(); i = next++) {
            results[i] = FileSizeCalculator::measure(candidates[i].url);
        }
    });
    return results;
}

} // namespace

// A scoped name with exactly one slash, such as "@acme/editor", becomes the part after the slash.
// The result must then pass PathUtils::isSingleComponent, or nothing is returned.
std::optional<std::string> pathComponentName(const std::string& name) {
    std::string component = name;
    if (component.starts_with("@")) {
        const auto slash = component.find('/');
        if (slash != std::string::npos && component.find('/', slash + 1) == std::string::npos) {
            component = component.substr(slash + 1);
        }
    }
    if (!PathUtils::isSingleComponent(component)) {
        return std::nullopt;
    }
    return component;
}

std::vector<LeftoverItem> find(const InstalledApp& app) {
    // Searches the home directory as BookmarkStore reports it.
    return find(app, BookmarkStore::realHomeDirectory());
}

std::vector<LeftoverItem> find(const InstalledApp& app, const std::string& home) {
    // Candidates come back in the order found, and results[i] belongs to candidates[i].
    const std::vector<Candidate> candidates = Search(app, home).run();
    const std::vector<FileSizeResult> results = measureAll(candidates);

    std::unordered_map<std::string, std::size_t> indexByPath;
    // Indices of the logs and caches candidates; these may lie inside an Application Support
    // folder and are then taken off its size.
    std::vector<std::size_t> nested;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // emplace keeps the first index when two candidates share a URL.
        indexByPath.emplace(candidates[i].url, i);
        if (candidates[i].kind == LeftoverKind::logs || candidates[i].kind == LeftoverKind::caches) {
            nested.push_back(i);
        }
    }

    std::vector<LeftoverItem> items;
    items.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        std::int64_t bytes = results[i].bytes;
        std::int64_t files = results[i].files;
        std::string note = c.note ? *c.note : LeftoverKinds::note(c.kind);
        std::vector<LinkedFile> linked = results[i].linked;
        if (c.kind == LeftoverKind::appSupport) {
            std::vector<SharedBlocks::Part> inside;
            std::vector<LinkedFile> insideLinked;
            std::int64_t nestedFiles = 0;
            for (std::size_t j : nested) {
                // A nested item counts when its URL lies below the folder's URL as text.
                if (candidates[j].url.starts_with(c.url + "/")) {
                    const auto& inner = results[indexByPath.at(candidates[j].url)];
                    inside.push_back({inner.bytes, &inner.linked});
                    insideLinked.insert(insideLinked.end(), inner.linked.begin(), inner.linked.end());
                    nestedFiles += inner.files;
                }
            }
            if (!inside.empty()) {
                // What the listed items take, each file once, less what the folder still holds a
                // name of beside them.
                const std::int64_t nestedBytes = SharedBlocks::distinct(inside) - withoutNames(linked, insideLinked);
                const std::int64_t remainingFiles = files - nestedFiles;
                // For example, a folder of 500 bytes and 10 files holding a nested cache that
                // comes to 300 bytes and 4 files after sharing is accounted for is listed at 200
                // bytes and 6 files.
                bytes -= nestedBytes;
                files = std::max<std::int64_t>(0, remainingFiles);
                note = "已单列其中的日志/缓存";
                // A folder whose bytes are all listed elsewhere is dropped when its files are too;
                // when files are left over, it stays with zero bytes.
                if (bytes <= 0) {
                    if (remainingFiles <= 0) {
                        continue; // everything in it is listed on its own
                    }
                    bytes = 0;
                }
            }
        }
        // The flag after isDirectory is false for every item; the one after it is set only for the
        // bundle of a system application.
        LeftoverItem item{c.url,
                          c.kind,
                          riskOf(c.kind),
                          std::move(note),
                          c.reason,
                          c.isDirectory,
                          false,
                          c.kind == LeftoverKind::appBundle && app.isSystem,
                          bytes,
                          files,
                          std::move(linked),
                          c.identity};
        items.push_back(std::move(item));
    }

    // A stable sort: application bundles come first in found order, then items by safety level in
    // enum order, then by rankOf, then larger sizes first. Remaining ties keep the search order.
    std::stable_sort(items.begin(), items.end(), [](const LeftoverItem& a, const LeftoverItem& b) {
        const bool aBundle = a.kind == LeftoverKind::appBundle;
        const bool bBundle = b.kind == LeftoverKind::appBundle;
        if (aBundle != bBundle) {
            return aBundle;
        }
        if (aBundle) {
            return false;
        }
        if (a.risk != b.risk) {
            return a.risk < b.risk;
        }
        if (rankOf(a.kind) != rankOf(b.kind)) {
            return rankOf(a.kind) < rankOf(b.kind);
        }
        return a.size > b.size;
    });
    return items;
}

} // namespace qnt::LeftoverFinder
