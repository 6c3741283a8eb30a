#pragma once

#include "services/AppInventory.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// One system extension as the extension manager lists it (one per bundle identifier).
struct SystemExtensionInfo {
    std::string id;       // teamID + "-" + bundleID + "-" + version
    std::string category; // the category line above the row; "系统扩展" before any
    std::string teamID;
    std::string bundleID;
    std::string version; // text in the bundle column's trailing parentheses; "" when none
    std::string name;    // the name column, else the bundle ID
    std::string state;   // the state column as printed; "" when the row has none
    bool isEnabled = false;
    bool isActive = false;
    std::optional<std::string> appName; // the matched installed application
    std::optional<std::string> appPath;
    std::vector<std::string> related; // "version · state" of every other row of the bundle ID

    // The state says it waits to be uninstalled or was terminated (any letter case).
    [[nodiscard]] bool isPendingUninstall() const;
    bool operator==(const SystemExtensionInfo&) const = default;
};

// One kernel extension: loaded, or a bundle in one of the two kernel-extension folders.
struct KernelExtensionInfo {
    std::string id; // the bundle ID
    std::string bundleID;
    std::string version;             // "" for a loaded extension without a bundle on disk
    std::string name;                // the bundle ID for a loaded extension without a bundle on disk
    std::optional<std::string> path; // absent when only the loaded list names it
    bool isLoaded = false;
    bool isApple = false;
    std::optional<std::string> appName;

    bool operator==(const KernelExtensionInfo&) const = default;
};

// One launchd job file or one item embedded in an application.
struct BackgroundItem {
    std::string id;    // de-duplication key
    std::string label; // job label, bundle identifier or file name
    std::string
        kind; // "LaunchAgent", "LaunchDaemon", "App 内置登录项", "App 内置 LaunchAgent", "App 内置 LaunchDaemon"
    std::string program;   // what the job runs, or a path standing for it; may be ""
    std::string plistPath; // the job's property list or the embedded item
    std::string scope;     // "用户", "系统" or "App 内置"
    bool requiresAdmin = false;
    std::optional<bool> isLoaded;   // absent when the job list does not name the label
    std::optional<std::string> pid; // absent when "-" or not listed
    bool isApple = false;
    std::optional<std::string> appName;
    std::optional<std::string> appPath;

    bool operator==(const BackgroundItem&) const = default;
};

// The whole inventory; the empty value stands before the first scan.
struct ExtensionScanResult {
    std::vector<SystemExtensionInfo> systemExtensions;
    std::vector<KernelExtensionInfo> kernelExtensions; // other makers' only
    std::vector<BackgroundItem> backgroundItems;       // Apple's included
    int appleKextCount = 0;
    int appleBackgroundCount = 0;
};

// One line of the launchd job list.
struct LaunchJobStatus {
    std::optional<std::string> pid;
    std::int64_t lastExitStatus = 0;
    bool operator==(const LaunchJobStatus&) const = default;
};
using LaunchJobTable = std::map<std::string, LaunchJobStatus>;

struct KernelExtensionScan {
    std::vector<KernelExtensionInfo> thirdParty;
    int appleCount = 0;
};

struct BackgroundItemScan {
    std::vector<BackgroundItem> items;
    int appleCount = 0;
};

// Bundle IDs named by the kernel-extension list tool.
struct LoadedKernelExtensions {
    std::set<std::string> thirdParty; // IDs starting with "com." but not "com.apple."
    int appleCount = 0;               // one per "com.apple." match
};

// Read-only inventory of system extensions, kernel extensions and launch items. Runs system tools
// without rights, lists folders and reads property lists; never changes anything, never fails:
// a tool that cannot be started or prints something other than UTF-8 counts as printing nothing,
// and unreadable folders and files are skipped. Synchronous; any thread.
namespace ExtensionsScanner {

// Runs a tool with its arguments and returns its standard output ("" when it cannot be started).
using ToolRunner = std::function<std::string(const std::string& tool, const std::vector<std::string>& arguments)>;

// Where the scans look. live() is the real machine: the real home folder, "/" and the system's
// tools; tests pass their own folders and a runner that answers with captured outputs.
struct Environment {
    std::string home;        // the user's folders are home + "/Library/…"
    std::string machineRoot; // the machine's folders are machineRoot + "/Library/…"; "" for "/"
    ToolRunner runTool;

    [[nodiscard]] static Environment live();
};

// Bundle IDs and job labels of the system's maker start with this.
inline constexpr std::string_view applePrefix = "com.apple.";

inline constexpr std::string_view systemExtensionsTool = "/usr/bin/systemextensionsctl";
inline constexpr std::string_view kernelExtensionsTool = "/usr/bin/kmutil";
inline constexpr std::string_view launchctlTool = "/bin/launchctl";

// Discovers the installed applications and runs the three scans with them.
[[nodiscard]] ExtensionScanResult scanAll();
// The three scans with a given application list and environment (tests, staged inventories).
[[nodiscard]] ExtensionScanResult scanAll(const std::vector<InstalledApp>& apps, const Environment& environment);

// The extension manager's list, one entry per bundle ID, sorted by name (Finder order).
[[nodiscard]] std::vector<SystemExtensionInfo> scanSystemExtensions(const std::vector<InstalledApp>& apps);
[[nodiscard]] std::vector<SystemExtensionInfo> scanSystemExtensions(const std::vector<InstalledApp>& apps,
                                                                    const Environment& environment);

// Other makers' kernel extensions (loaded or on disk), sorted by name, and the number of loaded
// Apple ones.
[[nodiscard]] KernelExtensionScan scanKernelExtensions(const std::vector<InstalledApp>& apps);
[[nodiscard]] KernelExtensionScan scanKernelExtensions(const std::vector<InstalledApp>& apps,
                                                       const Environment& environment);

// Launch agents and daemons of the user's and the machine's folders, then the login items and
// jobs embedded in the applications; other makers' first, then by kind and label. appleCount
// counts Apple job files and the items of system applications.
[[nodiscard]] BackgroundItemScan scanBackgroundItems(const std::vector<InstalledApp>& apps);
[[nodiscard]] BackgroundItemScan scanBackgroundItems(const std::vector<InstalledApp>& apps,
                                                     const Environment& environment);

// Standard output of a tool: "" when it cannot be started or its output is not UTF-8.
[[nodiscard]] std::string run(const std::string& tool, const std::vector<std::string>& arguments);

// The launchd job table of "launchctl list".
[[nodiscard]] LaunchJobTable launchctlStatus(const Environment& environment);

// Parsers of the tools' outputs. Text that is not well-formed UTF-8 reads as "".
[[nodiscard]] LaunchJobTable parseLaunchctlList(std::string_view output);
[[nodiscard]] std::vector<SystemExtensionInfo> parseSystemExtensionsList(std::string_view output,
                                                                         const std::vector<InstalledApp>& apps);
[[nodiscard]] LoadedKernelExtensions parseLoadedKexts(std::string_view output);

// The application with this bundle ID, else the first whose ID is a "."-prefix of it or has it as
// one (case-insensitive). Nothing for an empty ID. Points into apps.
[[nodiscard]] const InstalledApp* matchApp(std::string_view bundleID, const std::vector<InstalledApp>& apps);
// The owner of the program's path, else the application whose bundle ID is the label or a
// "."-prefix of it (case-insensitive). Points into apps.
[[nodiscard]] const InstalledApp* resolveApp(const std::string& program, std::string_view label,
                                             const std::vector<InstalledApp>& apps);

} // namespace ExtensionsScanner
} // namespace qnt
