#pragma once

#include "platform/FileIdentity.h"

#include "model/DirectoryKnowledge.h"
#include "platform/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// The category of one leftover of an application.
enum class LeftoverKind {
    appBundle,
    appSupport,
    caches,
    preferences,
    savedState,
    container,
    groupContainer,
    logs,
    webkit,
    httpStorages,
    applicationScripts,
    launchAgent,
    launchDaemon,
    crashReports,
    receipt,
    privilegedHelper,
    other,
};

namespace LeftoverKinds {
// The seventeen kinds in their fixed order.
[[nodiscard]] const std::vector<LeftoverKind>& allCases();
// The case name ("appBundle"); also the kind's id.
[[nodiscard]] std::string_view rawValue(LeftoverKind kind);
// Exact, case-sensitive match of a case name; nothing for any other text.
[[nodiscard]] std::optional<LeftoverKind> fromRawValue(std::string_view raw);
// Translated in the current interface language on every call.
[[nodiscard]] std::string title(LeftoverKind kind);
[[nodiscard]] std::string note(LeftoverKind kind);
// The symbol-image name of the kind.
[[nodiscard]] std::string_view icon(LeftoverKind kind);
} // namespace LeftoverKinds

// One file or folder attributed to one application.
struct LeftoverItem {
    std::string url; // the path as found (not standardised)
    LeftoverKind kind = LeftoverKind::other;
    SafetyLevel risk = SafetyLevel::caution;
    std::string note;        // explanation, stored in the language current when it was made
    std::string matchReason; // why it was attributed: an untranslated key, translated when shown
    bool isDirectory = false;
    bool requiresAdmin = false;
    bool isSystemApp = false; // the bundle of an application installed under "/System/"
    std::int64_t size = 0;    // allocated bytes
    std::int64_t fileCount = 0;
    // Its files with other hard links: a sum over several items counts each once.
    std::vector<LinkedFile> linked;
    // The item the search found at url (not followed): a deletion takes only that one.
    ItemIdentity identity;

    [[nodiscard]] const std::string& id() const { return url; }
    // The path with the real home folder shortened to "~" (a plain text-prefix test).
    [[nodiscard]] std::string displayPath() const;
    [[nodiscard]] std::string displayPath(const std::string& home) const;

    bool operator==(const LeftoverItem&) const = default;
};

// A ticked folder goes with everything in it, so the leftovers listed inside it go too, whether or
// not they are ticked themselves: the screen shows them ticked and will not let them stay behind.
// A folder's size leaves out the leftovers listed inside it (the finder lists them apart), so the
// sizes of what goes add up to what goes, each byte once.
namespace LeftoverSelection {
// The outermost ticked folder among items that holds item, or null.
[[nodiscard]] const LeftoverItem* tickedFolderHolding(const std::vector<LeftoverItem>& items,
                                                      const std::set<std::string>& ticked, const LeftoverItem& item);
// What a deletion of the ticked items removes: each ticked item and each item inside a ticked
// folder. List order, except that the items inside a folder follow it, so that the folder goes
// first and takes them with it.
[[nodiscard]] std::vector<LeftoverItem> removed(const std::vector<LeftoverItem>& items,
                                                const std::set<std::string>& ticked);
} // namespace LeftoverSelection

} // namespace qnt

template <> struct std::hash<qnt::LeftoverItem> {
    std::size_t operator()(const qnt::LeftoverItem& item) const noexcept;
};
