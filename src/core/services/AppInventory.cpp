/*
 * Finds application bundles, builds one record per bundle from its Info.plist and package.json,
 * and maps file paths back to the application that owns them. discover gathers its roots, lists
 * each root and each plain folder one level below it, and passes every new bundle path to makeApp
 * before sorting the result. makeApp derives lower-cased name lists and sets of strong and weak
 * identifiers. owner later matches paths against those records, either by bundle prefix or through
 * a folder under a known Library folder. The word lists are function-local statics, built on first
 * use and shared by every call.
 */
#include "services/AppInventory.h"

#include "platform/Collation.h"
#include "platform/FileQueries.h"
#include "platform/PathUtils.h"
#include "platform/PropertyList.h"
#include "platform/UnicodeText.h"
#include "services/BookmarkStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace qnt::AppInventory {
namespace {

// Words dropped as weak tokens only when taken from the bundle's file name, in addition to
// genericTokens; the bundle identifier's last piece is filtered by genericTokens alone.
const std::unordered_set<std::string>& nameStopList() {
    static const std::unordered_set<std::string> words{
        "google", "microsoft",   "apple", "adobe", "mozilla", "the",  "inc",     "mac", "macos", "desktop",
        "helper", "application", "app",   "pro",   "studio",  "beta", "preview", "for", "and",   "with",
    };
    return words;
}

// The folder that must follow "Library" directly before owner looks at the pieces below it for an
// application's identifier.
constexpr std::array<std::string_view, 12> libraryFolders{
    "Caches",       "Application Support",     "Containers",   "Group Containers",
    "Preferences",  "Saved Application State", "Logs",         "WebKit",
    "HTTPStorages", "Application Scripts",     "LaunchAgents", "Cookies",
};

// Nothing when the key is absent or its value is not a string, so a numeric entry reads as
// missing.
std::optional<std::string> stringValue(const PlistValue& info, const char* key) {
    if (const PlistValue* value = info.find(key)) {
        if (const std::string* text = value->asString()) {
            return *text;
        }
    }
    return std::nullopt;
}

// The first file that parses to a JSON object and holds a non-empty "productName" (preferred) or
// "name" string decides; a malformed or unnamed file moves on to the next one.
std::optional<std::string> readElectronName(const std::string& url) {
    for (const char* relative :
         {"Contents/Resources/app/package.json", "Contents/Resources/app.asar.unpacked/package.json"}) {
        const auto text = FileQueries::readFile(PathUtils::appending(url, relative), maxMetadataBytes + 1);
        if (!text) {
            continue;
        }
        // With exceptions off, malformed JSON yields a discarded value instead of throwing.
        const auto json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            continue;
        }
        for (const char* key : {"productName", "name"}) {
            const auto it = json.find(key);
            if (it != json.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
                return it->get<std::string>();
            }
        }
    }
    return std::nullopt;
}

// For "Foo.app", the extension "app" has 3 bytes, so 7 - 3 - 1 = 3 bytes remain: "Foo".
std::string withoutExtension(const std::string& name) {
    const std::string ext = PathUtils::extension(name);
    return ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
}

// Compared lower-cased, so "Foo.APP" counts as a bundle too.
bool isAppName(const std::string& name) {
    return UnicodeText::lowercased(PathUtils::extension(name)) == "app";
}

} // namespace

const std::unordered_set<std::string>& genericTokens() {
    static const std::unordered_set<std::string> words{
        "desktop",  "app",     "apps",    "application", "client",    "helper",     "mac",      "macos",   "osx",
        "electron", "browser", "pro",     "lite",        "beta",      "preview",    "launcher", "agent",   "service",
        "services", "update",  "updater", "core",        "base",      "common",     "shared",   "utility", "utilities",
        "tool",     "tools",   "plugin",  "plugins",     "extension", "extensions", "runtime",  "daemon",  "sync",
        "drive",    "player",  "reader",  "viewer",      "editor",    "manager",    "center",   "centre",  "suite",
    };
    return words;
}

Roots Roots::live() {
    return Roots{BookmarkStore::shared().scannableRoots(), "/Applications", BookmarkStore::realHomeDirectory()};
}

InstalledApp makeApp(const std::string& url) {
    const auto bytes = FileQueries::readFile(PathUtils::appending(url, "Contents/Info.plist"), maxMetadataBytes + 1);
    const auto parsed = bytes ? PropertyList::parse(*bytes) : std::nullopt;
    // A missing, unparsable or non-dictionary plist becomes an empty dictionary, so every lookup
    // below yields nothing.
    const PlistValue info = parsed && parsed->asDict() ? *parsed : PlistValue(PlistValue::Dict{});

    InstalledApp app;
    app.url = url;
    app.bundleID = stringValue(info, "CFBundleIdentifier").value_or("");
    app.bundleName = stringValue(info, "CFBundleName").value_or("");
    const auto displayName = stringValue(info, "CFBundleDisplayName");
    app.version =
        stringValue(info, "CFBundleShortVersionString").value_or(stringValue(info, "CFBundleVersion").value_or(""));
    app.executable = stringValue(info, "CFBundleExecutable");
    app.name = withoutExtension(PathUtils::lastComponent(url));
    app.isSystem = url.starts_with("/System/");
    app.electronName = readElectronName(url);

    const auto optional = [](const std::string& text) { return std::optional<std::string>(text); };
    // Candidates in this order are trimmed, skipped at two characters or fewer, and dropped when
    // their lower-cased form came earlier, so the first spelling wins.
    std::vector<std::string> nameList;
    std::vector<std::string> nameListLower;
    for (const auto& value : {optional(app.bundleID), app.electronName, optional(app.name), optional(app.bundleName),
                              displayName, app.executable}) {
        if (!value || value->empty()) {
            continue;
        }
        std::string candidate = UnicodeText::trimmed(*value);
        if (UnicodeText::characterCount(candidate) <= 2) {
            continue;
        }
        std::string lower = UnicodeText::lowercased(candidate);
        if (std::find(nameListLower.begin(), nameListLower.end(), lower) != nameListLower.end()) {
            continue;
        }
        nameList.push_back(std::move(candidate));
        nameListLower.push_back(std::move(lower));
    }

    // Strong identifiers are lowered but not trimmed, need at least three characters, and leave
    // out the executable name.
    for (const auto& value :
         {optional(app.bundleID), app.electronName, optional(app.name), optional(app.bundleName), displayName}) {
        if (value) {
            std::string lower = UnicodeText::lowercased(*value);
            if (UnicodeText::characterCount(lower) >= 3) {
                app.strongIdentifiers.insert(std::move(lower));
            }
        }
    }

    std::set<std::string> weak;
    // For "com.example.Notebook" the last piece "notebook" has 8 characters and is not generic, so
    // it becomes a weak token.
    if (const auto pieces = UnicodeText::split(app.bundleID, "."); !pieces.empty()) {
        std::string token = UnicodeText::lowercased(pieces.back());
        if (UnicodeText::characterCount(token) >= 4 && !genericTokens().contains(token)) {
            weak.insert(std::move(token));
        }
    }
    // For "Foo Helper" the last piece "helper" is generic and is dropped.
    if (const auto pieces = UnicodeText::split(app.name, " -_"); !pieces.empty()) {
        std::string token = UnicodeText::lowercased(pieces.back());
        if (UnicodeText::characterCount(token) >= 4 && !nameStopList().contains(token) &&
            !genericTokens().contains(token)) {
            weak.insert(std::move(token));
        }
    }
    // A token that is already a strong identifier is kept only there, so the two sets never share
    // a token.
    for (const auto& strong : app.strongIdentifiers) {
        weak.erase(strong);
    }
    app.weakIdentifiers = std::move(weak);

    // identifiers holds the lower-cased name list first, then any weak token not already in it.
    app.identifiers = nameListLower;
    for (const auto& token : app.weakIdentifiers) {
        if (std::find(app.identifiers.begin(), app.identifiers.end(), token) == app.identifiers.end()) {
            app.identifiers.push_back(token);
        }
    }
    return app;
}

std::vector<InstalledApp> discover(const std::vector<std::string>& extraRoots) {
    return discover(extraRoots, Roots::live());
}

// Extra roots come first, then the authorised folders; the two standard folders are added only
// when not already listed. The root order decides which listed path a bundle keeps.
std::vector<InstalledApp> discover(const std::vector<std::string>& extraRoots, const Roots& standard) {
    std::vector<std::string> roots = extraRoots;
    roots.insert(roots.end(), standard.authorized.begin(), standard.authorized.end());
    const auto appendUnlessPresent = [&roots](const std::string& root) {
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) {
            roots.push_back(root);
        }
    };
    appendUnlessPresent(standard.applications);
    appendUnlessPresent(standard.home + "/Applications");

    std::unordered_set<std::string> seen;
    std::vector<InstalledApp> apps;
    // Bundles directly in a root are taken before those one folder deeper, and both passes mark
    // paths in seen by standardised path.
    for (const auto& root : roots) {
        const auto names = FileQueries::listNames(root);
        for (const auto& name : names) {
            if (!isAppName(name)) {
                continue;
            }
            const std::string url = PathUtils::appending(root, name);
            const std::string path = PathUtils::standardize(url);
            if (seen.contains(path) || !FileQueries::isDirectoryFollowingLinks(path)) {
                continue;
            }
            seen.insert(path);
            apps.push_back(makeApp(url));
        }
        for (const auto& name : names) {
            const std::string folder = PathUtils::appending(root, name);
            if (isAppName(name) || !FileQueries::isDirectoryFollowingLinks(folder)) {
                continue;
            }
            for (const auto& inner : FileQueries::listNames(folder)) {
                if (!isAppName(inner)) {
                    continue;
                }
                const std::string url = PathUtils::appending(folder, inner);
                if (seen.insert(PathUtils::standardize(url)).second) {
                    apps.push_back(makeApp(url));
                }
            }
        }
    }

    // Stable sort by localised case-insensitive name; equal names fall back to plain byte order of
    // the url.
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        const int order = Collation::localizedCaseInsensitiveCompare(a.name, b.name);
        return order != 0 ? order < 0 : a.url < b.url;
    });
    return apps;
}

// Apps are tried in list order and the first match wins.
const InstalledApp* owner(const std::string& path, const std::vector<InstalledApp>& apps) {
    const std::string lowerPath = UnicodeText::lowercased(path);
    for (const auto& app : apps) {
        const std::string bundle = UnicodeText::lowercased(app.url);
        // Both sides are compared lower-cased, and the "/" keeps "/Applications/Foo.app2" from
        // matching "/Applications/Foo.app".
        if (lowerPath == bundle || lowerPath.starts_with(bundle + "/")) {
            return &app;
        }
    }

    // No piece can be "Library" where its letters are nowhere: a path thousands of levels deep is
    // then not cut into its pieces (the rows of the large-files page ask at every paint).
    if (path.find("Library") == std::string::npos) {
        return nullptr;
    }
    const auto pieces = UnicodeText::split(path, "/");
    // Only the first piece spelled exactly "Library" counts, and the piece right after it must be
    // one of libraryFolders.
    const auto library = std::find(pieces.begin(), pieces.end(), "Library");
    if (library == pieces.end() || library + 1 == pieces.end() ||
        std::find(libraryFolders.begin(), libraryFolders.end(), *(library + 1)) == libraryFolders.end()) {
        return nullptr;
    }
    // Up to three pieces below that folder are tried, nearest first, each against every app before
    // the next piece. In "~/Library/Containers/com.example.notes/Data", "com.example.notes" is
    // tried first.
    for (auto piece = library + 2; piece != pieces.end() && piece < library + 5; ++piece) {
        const std::string token = UnicodeText::lowercased(*piece);
        for (const auto& app : apps) {
            if (app.strongIdentifiers.contains(token) || app.weakIdentifiers.contains(token)) {
                return &app;
            }
            // Without an identifier the suffix would be a bare "." and claim any name ending in one.
            if (app.bundleID.empty()) {
                continue;
            }
            // A token such as "XYZ.com.example.notes" ends with ".com.example.notes" and is longer
            // than the identifier, so it names the app with that bundle identifier.
            const std::string suffix = "." + UnicodeText::lowercased(app.bundleID);
            if (UnicodeText::characterCount(app.bundleID) < UnicodeText::characterCount(token) &&
                token.ends_with(suffix)) {
                return &app;
            }
        }
    }
    return nullptr;
}

} // namespace qnt::AppInventory
