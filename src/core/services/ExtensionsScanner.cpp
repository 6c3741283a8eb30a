/*
 * Builds the extensions inventory from three sources: system and loaded kernel extensions come
 * from running system tools, kernel extension bundles and launch job property lists are read from
 * the user's and the machine's Library folders, and login items and launch plists are found inside
 * each application's Contents/Library. Environment carries the home folder, a root prefixed to
 * machine-wide paths and the tool runner; live() supplies the real ones. Entries are tied to
 * installed applications, Apple entries are counted apart from the listed ones, and lists are
 * sorted on canonically composed keys. scanAll runs the system, kernel and background scans in
 * that order.
 */
#include "services/ExtensionsScanner.h"

#include "platform/FileQueries.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "platform/PropertyList.h"
#include "platform/UnicodeText.h"
#include "services/BookmarkStore.h"

#include <algorithm>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <tuple>
#include <utility>

namespace qnt {

namespace ExtensionsScanner {
namespace {

// Canonical composition, so that canonically equivalent texts compare equal byte for byte.
std::string composed(std::string_view text) {
    // ASCII text is already composed; text over 16 MiB or invalid UTF-8 is returned as is, which
    // also keeps the buffer sizes below within the int32_t counts ICU takes.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || text.size() > 0x1000000 || !PathUtils::isValidUtf8(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    // UTF-16 never needs more code units than the UTF-8 bytes it came from, so size + 1 suffices.
    std::vector<UChar> source(text.size() + 1);
    int32_t length16 = 0;
    u_strFromUTF8(source.data(), static_cast<int32_t>(source.size()), &length16, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    // Any ICU failure here or below returns the input uncomposed, so a key is never lost, only
    // possibly left uncomposed.
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    // Canonical composition expands text by at most three times in code units, so this buffer
    // holds the longest result.
    std::vector<UChar> normal(static_cast<std::size_t>(length16) * 3 + 1);
    int32_t normalLength =
        unorm2_normalize(nfc, source.data(), length16, normal.data(), static_cast<int32_t>(normal.size()), &status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    // Each UTF-16 code unit becomes at most three UTF-8 bytes; the string is then cut to the
    // length ICU reports.
    std::string out(static_cast<std::size_t>(normalLength) * 3, '\0');
    int32_t length8 = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length8, normal.data(), normalLength, &status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    out.resize(static_cast<std::size_t>(length8));
    return out;
}

struct FolderEntry {
    std::string name;
    std::string path;
};

// The entries of a folder whose lower-cased extension is the given one, hidden ones skipped, in
// byte order of their names (so that a later entry replaces an earlier one the same way on every
// run); none when the folder cannot be listed.
std::vector<FolderEntry> entriesWithExtension(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names = FileQueries::listNames(folder);
    std::sort(names.begin(), names.end());
    std::vector<FolderEntry> entries;
    for (std::string& name : names) {
        // The extension is compared lower-cased, so "X.KEXT" matches "kext"; callers pass the
        // extension in lower case.
        if (UnicodeText::lowercased(PathUtils::extension(name)) == extension) {
            std::string path = PathUtils::appending(folder, name);
            entries.push_back({std::move(name), std::move(path)});
        }
    }
    return entries;
}

std::string withoutExtension(const std::string& name) {
    std::string extension = PathUtils::extension(name);
    // Removes the extension and its dot: "Foo.kext" gives "Foo"; a name without an extension comes
    // back unchanged.
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

// A property list whose top level is a dictionary; nothing otherwise. Read without waiting: a named
// pipe under a job file's name must not stall the inventory.
std::optional<PlistValue> readDictionary(const std::string& path) {
    // Reads at most one byte past the metadata cap; a missing or unreadable file, a parse failure
    // or a non-dictionary top level all give nothing.
    std::optional<std::string> bytes = FileQueries::readFile(path, AppInventory::maxMetadataBytes + 1);
    std::optional<PlistValue> value = bytes ? PropertyList::parse(*bytes) : std::nullopt;
    if (!value || value->asDict() == nullptr) {
        return std::nullopt;
    }
    return value;
}

// Null when the dictionary is absent, the key is missing or its value is not a string.
const std::string* stringFor(const std::optional<PlistValue>& dict, const std::string& key) {
    if (!dict) {
        return nullptr;
    }
    const PlistValue* value = dict->find(key);
    return value != nullptr ? value->asString() : nullptr;
}

std::string machinePath(const Environment& environment, std::string_view path) {
    // Plain concatenation: with the empty root of live() the path is used as given, while a
    // non-empty root places machine-wide folders under that directory.
    return environment.machineRoot + std::string(path);
}

std::string runTool(const Environment& environment, std::string_view tool, const std::vector<std::string>& arguments) {
    // Without a runner the output is empty, and each parser turns empty output into an empty
    // result.
    return environment.runTool ? environment.runTool(std::string(tool), arguments) : std::string();
}

// Both fields stay untouched when no app matched.
void applyApp(const InstalledApp* app, std::optional<std::string>& name, std::optional<std::string>& path) {
    if (app != nullptr) {
        name = app->name;
        path = app->url;
    }
}

} // namespace

Environment Environment::live() {
    // The real home folder, an empty machine root and a runner that calls run.
    return {BookmarkStore::realHomeDirectory(), "",
            [](const std::string& tool, const std::vector<std::string>& args) { return run(tool, args); }};
}

std::string run(const std::string& tool, const std::vector<std::string>& arguments) {
    // The tool goes first in argv, followed by the arguments; output that is not valid UTF-8 comes
    // back empty.
    std::vector<std::string> argv{tool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output = Process::outputOf(argv);
    return PathUtils::isValidUtf8(output) ? output : std::string();
}

LaunchJobTable launchctlStatus(const Environment& environment) {
    return parseLaunchctlList(runTool(environment, launchctlTool, {"list"}));
}

std::vector<SystemExtensionInfo> scanSystemExtensions(const std::vector<InstalledApp>& apps,
                                                      const Environment& environment) {
    return parseSystemExtensionsList(runTool(environment, systemExtensionsTool, {"list"}), apps);
}

std::vector<SystemExtensionInfo> scanSystemExtensions(const std::vector<InstalledApp>& apps) {
    return scanSystemExtensions(apps, Environment::live());
}

// Kernel extensions.

KernelExtensionScan scanKernelExtensions(const std::vector<InstalledApp>& apps, const Environment& environment) {
    // Loaded extensions are read before the folders so each stored bundle can be marked loaded.
    LoadedKernelExtensions loaded =
        parseLoadedKexts(runTool(environment, kernelExtensionsTool, {"showloaded", "--list-only"}));
    std::map<std::string, KernelExtensionInfo> stored;
    // The user folder is read before the machine folder and stored is keyed by bundle ID, so a
    // bundle in both keeps the machine folder's entry; within a folder the last entry in name
    // order wins.
    for (const std::string& folder :
         {environment.home + "/Library/Extensions", machinePath(environment, "/Library/Extensions")}) {
        for (const auto& [name, path] : entriesWithExtension(folder, "kext")) {
            std::optional<PlistValue> info = readDictionary(path + "/Contents/Info.plist");
            const std::string* bundleID = stringFor(info, "CFBundleIdentifier");
            // Bundles whose Info.plist is unreadable or lacks a non-empty identifier are skipped.
            if (bundleID == nullptr || bundleID->empty()) {
                continue;
            }
            KernelExtensionInfo kext;
            kext.id = *bundleID;
            kext.bundleID = *bundleID;
            // The short version string is preferred, then the build version, then empty.
            const std::string* version = stringFor(info, "CFBundleShortVersionString");
            if (version == nullptr) {
                version = stringFor(info, "CFBundleVersion");
            }
            kext.version = version != nullptr ? *version : std::string();
            const std::string* bundleName = stringFor(info, "CFBundleName");
            kext.name = bundleName != nullptr ? *bundleName : withoutExtension(name);
            kext.path = path;
            // Only third-party IDs are in the loaded set, so Apple-prefixed bundles are never
            // marked loaded here.
            kext.isLoaded = loaded.thirdParty.count(*bundleID) > 0;
            kext.isApple = bundleID->starts_with(applePrefix);
            if (const InstalledApp* app = matchApp(*bundleID, apps)) {
                kext.appName = app->name;
            }
            stored[*bundleID] = std::move(kext);
        }
    }
    // Loaded extensions with no bundle in either folder are added with the ID as name and no path
    // or version.
    for (const std::string& bundleID : loaded.thirdParty) {
        if (stored.count(bundleID) > 0) {
            continue;
        }
        KernelExtensionInfo kext;
        kext.id = kext.bundleID = kext.name = bundleID;
        kext.isLoaded = true;
        if (const InstalledApp* app = matchApp(bundleID, apps)) {
            kext.appName = app->name;
        }
        stored[bundleID] = std::move(kext);
    }

    KernelExtensionScan scan;
    scan.appleCount = loaded.appleCount;
    // Apple-prefixed entries are dropped; only their loaded count reaches the result. Keys are
    // composed names, so canonically equivalent names compare equal, and the stable sort keeps
    // bundle ID order among them.
    std::vector<std::pair<std::string, KernelExtensionInfo>> keyed;
    for (auto& [bundleID, kext] : stored) {
        if (!kext.isApple) {
            keyed.emplace_back(composed(kext.name), std::move(kext));
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : keyed) {
        scan.thirdParty.push_back(std::move(entry.second));
    }
    return scan;
}

KernelExtensionScan scanKernelExtensions(const std::vector<InstalledApp>& apps) {
    return scanKernelExtensions(apps, Environment::live());
}

// Background items.

BackgroundItemScan scanBackgroundItems(const std::vector<InstalledApp>& apps, const Environment& environment) {
    BackgroundItemScan scan;
    std::set<std::string> keys;
    // The launchctl table is read once and looked up by label for every job file.
    LaunchJobTable jobs = launchctlStatus(environment);

    struct JobFolder {
        std::string path;
        const char* kind;
        const char* scope;
        bool requiresAdmin;
    };
    // Agents in the user's folder need no administrator rights; both machine folders do.
    const JobFolder jobFolders[] = {
        {environment.home + "/Library/LaunchAgents", "LaunchAgent", "用户", false},
        {machinePath(environment, "/Library/LaunchAgents"), "LaunchAgent", "系统", true},
        {machinePath(environment, "/Library/LaunchDaemons"), "LaunchDaemon", "系统", true},
    };
    for (const JobFolder& folder : jobFolders) {
        for (const auto& [name, path] : entriesWithExtension(folder.path, "plist")) {
            std::optional<PlistValue> job = readDictionary(path);
            if (!job) {
                continue;
            }
            const std::string* labelValue = stringFor(job, "Label");
            std::string label = labelValue != nullptr ? *labelValue : withoutExtension(name);
            // Apple jobs are counted before the duplicate check and are still listed, with isApple
            // set.
            bool isApple = label.starts_with(applePrefix);
            if (isApple) {
                ++scan.appleCount;
            }
            // Label and path together identify a job, so two files declaring one label stay
            // separate items.
            std::string key = label + "|" + path;
            if (!keys.insert(key).second) {
                continue;
            }
            BackgroundItem item;
            item.id = key;
            item.label = label;
            item.kind = folder.kind;
            // The program is the non-empty Program string, else the first ProgramArguments
            // element, taken only when that array is non-empty and holds nothing but strings;
            // otherwise it stays empty and matching falls back to the label.
            if (const std::string* program = stringFor(job, "Program"); program != nullptr && !program->empty()) {
                item.program = *program;
            } else if (const PlistValue* arguments = job->find("ProgramArguments");
                       arguments != nullptr && arguments->asArray() != nullptr && !arguments->asArray()->empty() &&
                       std::all_of(arguments->asArray()->begin(), arguments->asArray()->end(),
                                   [](const PlistValue& v) { return v.asString() != nullptr; })) {
                item.program = *arguments->asArray()->front().asString();
            }
            item.plistPath = path;
            item.scope = folder.scope;
            item.requiresAdmin = folder.requiresAdmin;
            // A job is loaded only when launchctl reports a pid for its label; jobs it does not
            // list keep the item's defaults.
            if (auto it = jobs.find(label); it != jobs.end()) {
                item.pid = it->second.pid;
                item.isLoaded = it->second.pid.has_value();
            }
            item.isApple = isApple;
            applyApp(resolveApp(item.program, label, apps), item.appName, item.appPath);
            scan.items.push_back(std::move(item));
        }
    }

    // Each installed app is searched for app bundles in Contents/Library/LoginItems and for
    // property lists in its LaunchAgents and LaunchDaemons folders.
    for (const InstalledApp& app : apps) {
        std::string library = PathUtils::appending(app.url, "Contents/Library");
        std::string loginItems = PathUtils::appending(library, "LoginItems");
        for (const auto& [name, path] : entriesWithExtension(loginItems, "app")) {
            // A login item without a readable identifier or name falls back to its file name,
            // without and with the extension respectively.
            std::optional<PlistValue> info = readDictionary(path + "/Contents/Info.plist");
            const std::string* identifier = stringFor(info, "CFBundleIdentifier");
            const std::string* bundleName = stringFor(info, "CFBundleName");
            std::string label = identifier != nullptr ? *identifier : withoutExtension(name);
            std::string itemName = bundleName != nullptr ? *bundleName : name;
            // Login items are keyed by app and label, so a second bundle with the same identifier
            // in one app is skipped; embedded launch plists below are keyed by path instead.
            if (!keys.insert("loginitem|" + app.url + "|" + label).second) {
                continue;
            }
            // Here Apple counts follow the duplicate check and come from the owning app being a
            // system app.
            if (app.isSystem) {
                ++scan.appleCount;
            }
            BackgroundItem item;
            item.id = "loginitem|" + app.url + "|" + label;
            item.label = label;
            item.kind = "App 内置登录项";
            item.program = path;
            item.plistPath = path;
            item.scope = "App 内置";
            item.isApple = app.isSystem;
            item.appName = app.name + " · " + itemName;
            item.appPath = app.url;
            scan.items.push_back(std::move(item));
        }
        for (auto [subfolder, kind] :
             {std::pair{"LaunchAgents", "App 内置 LaunchAgent"}, std::pair{"LaunchDaemons", "App 内置 LaunchDaemon"}}) {
            std::string folder = PathUtils::appending(library, subfolder);
            for (const auto& [name, path] : entriesWithExtension(folder, "plist")) {
                std::string key = "builtin|" + app.url + "|" + path;
                if (!keys.insert(key).second) {
                    continue;
                }
                if (app.isSystem) {
                    ++scan.appleCount;
                }
                BackgroundItem item;
                item.id = key;
                item.label = withoutExtension(name);
                item.kind = kind;
                item.program = app.url;
                item.plistPath = path;
                item.scope = "App 内置";
                item.isApple = app.isSystem;
                item.appName = app.name;
                item.appPath = app.url;
                scan.items.push_back(std::move(item));
            }
        }
    }

    // Sorting small index records instead of the items avoids moving whole items during the sort;
    // each item is moved once into place afterwards.
    struct Keyed {
        bool isApple;
        std::string kind;
        std::string label;
        std::size_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(scan.items.size());
    for (std::size_t i = 0; i < scan.items.size(); ++i) {
        keyed.push_back({scan.items[i].isApple, composed(scan.items[i].kind), composed(scan.items[i].label), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // false sorts before true, so non-Apple items come first, then by composed kind and label;
        // equal keys keep discovery order.
        return std::tie(a.isApple, a.kind, a.label) < std::tie(b.isApple, b.kind, b.label);
    });
    std::vector<BackgroundItem> sorted;
    sorted.reserve(keyed.size());
    for (const Keyed& k : keyed) {
        sorted.push_back(std::move(scan.items[k.index]));
    }
    scan.items = std::move(sorted);
    return scan;
}

BackgroundItemScan scanBackgroundItems(const std::vector<InstalledApp>& apps) {
    return scanBackgroundItems(apps, Environment::live());
}

ExtensionScanResult scanAll() {
    // Discovers the installed apps, then scans them against the live environment.
    return scanAll(AppInventory::discover({}), Environment::live());
}

// The scans run in sequence, each invoking its own tools, so every call runs each tool afresh.
ExtensionScanResult scanAll(const std::vector<InstalledApp>& apps, const Environment& environment) {
    ExtensionScanResult result;
    result.systemExtensions = scanSystemExtensions(apps, environment);
    KernelExtensionScan kernel = scanKernelExtensions(apps, environment);
    result.kernelExtensions = std::move(kernel.thirdParty);
    result.appleKextCount = kernel.appleCount;
    BackgroundItemScan background = scanBackgroundItems(apps, environment);
    result.backgroundItems = std::move(background.items);
    result.appleBackgroundCount = background.appleCount;
    return result;
}

} // namespace ExtensionsScanner
} // namespace qnt
