#pragma once

#include "engine/DuplicateFinder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qnt {

// Which file of a group of identical files stays when the duplicates page ticks the others.
enum class KeepStrategy { oldest, newest, shortestPath, manual };

namespace KeepStrategies {
// Every rule, in the order of the rule menu.
inline constexpr std::array<KeepStrategy, 4> allCases{KeepStrategy::oldest, KeepStrategy::newest,
                                                      KeepStrategy::shortestPath, KeepStrategy::manual};
// The case name ("oldest", "shortestPath", …).
[[nodiscard]] std::string rawValue(KeepStrategy strategy);
// Exactly the four case names; nothing for any other text.
[[nodiscard]] std::optional<KeepStrategy> fromRawValue(std::string_view raw);
// The translated title ("保留最早修改", …).
[[nodiscard]] std::string title(KeepStrategy strategy);
} // namespace KeepStrategies

// A group as the duplicates page holds it: the finder's group and the full path of each of its
// files, taken once while the files were still in the tree (a node detached by a deletion knows
// only its name, and a path is rebuilt from the parent chain on every call).
struct ListedDuplicateGroup {
    DuplicateGroup group;
    std::vector<std::string> paths; // one per group.files, in the same order
    // What deleting each file frees (DuplicateGroup::freedByDeleting), one per group.files, as the
    // tree said when measure() last ran.
    std::vector<std::int64_t> freed;
    // One per group.files, or empty for none: the files a deletion would refuse where they lie (the
    // Trash's own folders, protected places). A rule never ticks or keeps one while another copy
    // can be kept, and no figure counts one, as deleting it frees nothing.
    std::vector<bool> refused;

    [[nodiscard]] bool isRefused(std::size_t file) const { return file < refused.size() && refused[file]; }

    // Reads freed from the tree, on the thread that changes it.
    void measure();
};

using PathSet = std::unordered_set<std::string>;

// The tint of the page's move-to-Trash button: a warning while some group would lose every copy.
enum class SelectionRisk { positive, warning };

// The keep rules: pure functions of the groups, the rule and the ticked paths.
namespace DuplicateKeepRules {

// User-perceived characters of a path (extended grapheme clusters: a Chinese character or an
// accented letter counts one). A byte that is not part of valid UTF-8 counts one on its own.
[[nodiscard]] std::size_t characterCount(std::string_view path);

// The index of the file the rule keeps; nothing for a group without files. A missing date counts
// as the distant past; ties keep the earlier file in the group's order. The choice is made among
// the files a deletion would not refuse, and among all only when it would refuse every one.
[[nodiscard]] std::optional<std::size_t> keepFile(const ListedDuplicateGroup& group, KeepStrategy strategy);
// Every path of every group except the kept file's and those a deletion would refuse (groups
// without files are skipped).
[[nodiscard]] PathSet selection(const std::vector<ListedDuplicateGroup>& groups, KeepStrategy strategy);
// The group's only unticked path among the files a deletion would not refuse; nothing when none
// or several are unticked.
[[nodiscard]] std::optional<std::string> keepPath(const ListedDuplicateGroup& group, const PathSet& selected);
// What the group wastes as the page shows it (its card's and summary's figure to free): what
// deleting every copy but the one the rule keeps frees, in blocks no other name keeps, leaving out
// the copies a deletion would refuse. The ticks play no part.
[[nodiscard]] std::int64_t wastedBytes(const ListedDuplicateGroup& group, KeepStrategy strategy);
// warning when some group would keep no copy: every file of it a deletion would take (not one it
// refuses, and there is one) is ticked; else positive.
[[nodiscard]] SelectionRisk duplicateSelectionRisk(const std::vector<ListedDuplicateGroup>& groups,
                                                   const PathSet& selected);

} // namespace DuplicateKeepRules
} // namespace qnt
