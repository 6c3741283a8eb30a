#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace qnt {

// One installed application bundle, as discovery found it. The core holds no icon: the
// interface caches one per bundle path.
struct InstalledApp {
    std::string url;                         // the bundle path as listed (not standardised)
    std::string bundleID;                    // "CFBundleIdentifier", "" when absent
    std::string name;                        // bundle file name without its extension
    std::string bundleName;                  // "CFBundleName", "" when absent
    std::string version;                     // short version, else bundle version, else ""
    std::optional<std::string> executable;   // "CFBundleExecutable"
    bool isSystem = false;                   // the bundle lies below "/System/"
    std::optional<std::string> electronName; // product name from the bundle's package.json
    std::vector<std::string> identifiers;    // lower-cased names, then the weak tokens
    std::set<std::string> strongIdentifiers; // lower-cased full names that identify it alone
    std::set<std::string> weakIdentifiers;   // lower-cased single-word tokens
    std::int64_t size = 0;                   // allocated bytes, once measured
    bool sizeKnown = false;

    [[nodiscard]] const std::string& id() const { return url; }
};

namespace AppInventory {

// Where discovery looks besides the caller's extra roots. live() holds the authorised folders,
// "/Applications" and the real home folder; tests pass their own.
struct Roots {
    std::vector<std::string> authorized;
    std::string applications = "/Applications";
    std::string home;

    [[nodiscard]] static Roots live();
};

// The application bundles in extraRoots, the authorised folders, "/Applications" and
// ~/Applications, each root searched directly and one folder deep. Each bundle once (by
// standardised path, first reach wins), sorted by name (case-insensitive, the user's order),
// ties by path. Never fails: unreadable folders are skipped.
[[nodiscard]] std::vector<InstalledApp> discover(const std::vector<std::string>& extraRoots = {});
[[nodiscard]] std::vector<InstalledApp> discover(const std::vector<std::string>& extraRoots, const Roots& roots);

// The record of one bundle: Info.plist (binary or XML) and package.json are read when present
// and sane; anything missing or malformed leaves the fields empty.
[[nodiscard]] InstalledApp makeApp(const std::string& url);

// The application that owns path: the bundle containing it, else the application named by a
// folder under a known Library folder. Points into apps; nothing when none owns it.
[[nodiscard]] const InstalledApp* owner(const std::string& path, const std::vector<InstalledApp>& apps);

// Generic words that never identify an application on their own.
[[nodiscard]] const std::unordered_set<std::string>& genericTokens();

// The largest Info.plist or package.json that is read at all.
inline constexpr std::size_t maxMetadataBytes = 1024 * 1024;

} // namespace AppInventory
} // namespace qnt
