#pragma once

#include "engine/ScanCancellation.h"
#include "model/DirectoryKnowledge.h"
#include "platform/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// One well-known location that makes up the space the system reports as "System Data".
// title, category and explanation are Simplified-Chinese source texts (translation keys).
struct SystemDataContributor {
    std::string id;
    std::string title;
    std::string path;
    std::string category;
    SafetyLevel safety = SafetyLevel::caution;
    std::string explanation;
    bool requiresAdmin = false;
    bool isProtected = false;
    bool canOpenInFinder = true;
    // Allocated bytes once measured; nothing before and when the location does not exist.
    std::optional<std::int64_t> size;
    // True until a measurement finds nothing at path.
    bool exists = true;
    // The location could not be read at all: its walk met errors and reached no file bytes.
    bool accessError = false;

    bool operator==(const SystemDataContributor&) const = default;
};

// A direct entry of one location, measured.
struct SystemDataChild {
    std::string id;  // the full path
    std::string url; // the same path (paths are bytes end to end)
    std::string name;
    std::int64_t size = 0;
    bool isDirectory = false;
    SafetyLevel risk = SafetyLevel::caution; // the location's safety
    // Its files with other hard links: a sum over several children counts each once.
    std::vector<LinkedFile> linked;
    // The item listed under that name (not followed): a deletion takes only that one.
    ItemIdentity identity;

    bool operator==(const SystemDataChild&) const = default;
};

struct SystemDataProgress {
    std::int64_t completed = 0;
    std::int64_t total = 0;
    std::string currentTitle; // translated; "" in the first report
    std::int64_t bytes = 0;   // allocated bytes of the items finished so far

    bool operator==(const SystemDataProgress&) const = default;
};

struct LocalSnapshot {
    std::string id;   // the full name as the snapshot tool prints it
    std::string name; // id without "com.apple.TimeMachine."
    std::string kind = "Time Machine";
    bool purgeable = true;

    bool operator==(const LocalSnapshot&) const = default;
};

namespace SystemDataScanner {

using ProgressCallback = std::function<void(const SystemDataProgress&)>;
using ItemCallback = std::function<void(std::size_t index, const SystemDataContributor& item)>;

// The 23 locations in their fixed order, unmeasured; rows under the home folder start from
// BookmarkStore::realHomeDirectory(). Touches no file.
[[nodiscard]] std::vector<SystemDataContributor> contributors();
// The same with the home folder given (no trailing "/").
[[nodiscard]] std::vector<SystemDataContributor> contributors(std::string_view home);

// Measures the items one after another on the caller's thread. Reports (0, n, "", 0) first,
// then for each item (i, n, title, sum before), onItem(i, item), (i + 1, n, title, sum after).
// The token is tested before each item only; once it is set the remaining items are returned
// exactly as they came in and nothing more is reported. Always returns n items in input order.
[[nodiscard]] std::vector<SystemDataContributor> measure(std::vector<SystemDataContributor> items,
                                                         const ScanCancellation& cancellation,
                                                         const ProgressCallback& progress,
                                                         const ItemCallback& onItem = {});

// The volume's local snapshots from "/usr/bin/tmutil listlocalsnapshots /"; empty where the tool
// is absent or prints nothing usable. Blocks until the tool has finished.
[[nodiscard]] std::vector<LocalSnapshot> localSnapshots();
// The snapshots named in the tool's output: each line that, trimmed, begins with
// "com.apple.TimeMachine."; every other line is skipped.
[[nodiscard]] std::vector<LocalSnapshot> parseLocalSnapshots(std::string_view output);

// The visible direct entries of the location (names not beginning with "."), each measured,
// largest first (equal sizes keep the listing order), at most limit of them. Empty when the
// location cannot be listed. Links are neither followed nor reported as folders.
[[nodiscard]] std::vector<SystemDataChild> children(const SystemDataContributor& contributor, std::size_t limit);

} // namespace SystemDataScanner
} // namespace qnt
