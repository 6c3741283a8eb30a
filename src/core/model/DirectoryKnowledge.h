#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// The shared risk scale, from least to most risky to delete.
enum class SafetyLevel { safe, caution, dangerous, system };

namespace SafetyLevels {
// Every level, in the order of the scale.
[[nodiscard]] const std::vector<SafetyLevel>& allCases();
// "safe", "caution", "dangerous", "system".
[[nodiscard]] std::string_view rawValue(SafetyLevel level);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<SafetyLevel> fromRawValue(std::string_view raw);
} // namespace SafetyLevels

// What kind of thing a path is; drives the colour and the chip of an explanation.
enum class NodeCategory {
    system,
    applications,
    library,
    developer,
    media,
    documents,
    downloads,
    cloud,
    trash,
    caches,
    user,
    other
};

namespace NodeCategories {
// The twelve categories, in declaration order.
[[nodiscard]] const std::vector<NodeCategory>& allCases();
// The case name: "system", "applications", ... "other".
[[nodiscard]] std::string_view rawValue(NodeCategory category);
// Exact, case-sensitive match of a raw value.
[[nodiscard]] std::optional<NodeCategory> fromRawValue(std::string_view raw);
// The label ("系统", "应用", ...) in the interface language, looked up afresh on every call.
[[nodiscard]] std::string title(NodeCategory category);
} // namespace NodeCategories

// The plain-language explanation of one path. Texts are Simplified Chinese (the translation keys)
// until passed through DirectoryKnowledge::localized.
struct DirectoryInfo {
    std::string title;
    NodeCategory category = NodeCategory::other;
    std::string summary;
    std::string impact;
    SafetyLevel safety = SafetyLevel::caution;
    std::optional<std::string> ownerHint;

    bool operator==(const DirectoryInfo&) const = default;
};

namespace DirectoryKnowledge {

// What the scan figures given to describe are: the whole of the item, or lower bounds of a folder
// the scan could not read whole (the explanation then says "at least").
enum class Figures { whole, lowerBounds };

// Explains any path from its text, its name and a few scan figures; never touches the file
// system and never fails (unknown folders and files get a generic explanation). Rules about the
// user's folders start from BookmarkStore::realHomeDirectory(). ownerName is an application name
// the caller already knows; only the Library-folder rules use it.
[[nodiscard]] DirectoryInfo describe(const std::string& path, const std::string& name, bool isDirectory,
                                     const std::optional<std::string>& ownerName, std::int64_t fileCount,
                                     std::int64_t size, Figures figures = Figures::whole);
// The same with the home folder given (no trailing "/"), for tests and callers that know it.
[[nodiscard]] DirectoryInfo describe(const std::string& path, const std::string& name, bool isDirectory,
                                     const std::optional<std::string>& ownerName, std::int64_t fileCount,
                                     std::int64_t size, std::string_view home, Figures figures = Figures::whole);

// The explanation of path (standardised) where it says that the item itself cannot be deleted
// while what lies inside it may be: the disk, the home folder, the applications folders, the
// Library folders and the users' folder. Nothing for every other path, those inside them
// included. home as in describe.
[[nodiscard]] std::optional<DirectoryInfo> undeletableItself(std::string_view path, std::string_view home);

// The explanation in the interface language (L10n::effectiveCode()): title, summary and impact
// converted, category, safety and ownerHint untouched. Thread-safe.
[[nodiscard]] DirectoryInfo localized(const DirectoryInfo& info);

} // namespace DirectoryKnowledge
} // namespace qnt
