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
    // The same for a move to the Trash, once the Trash is emptied: a name of the file already in
    // the Trash goes with it.
    std::vector<std::int64_t> freedByTrash;
    // What the deletion would say of one file where it lies.
    struct Refusal {
        std::string reason; // its words, translated; empty when the deletion takes the file
        // Refused as a file of the Trash's own folders: it goes when the Trash is emptied, so it is
        // no copy that stays.
        bool inTrash = false;
    };
    // One per group.files, or empty for none refused: the files a deletion would refuse where they
    // lie (the Trash's own folders, protected places). No rule ticks one, they cannot be ticked by
    // hand, and no figure counts one, as deleting it frees nothing. One in a protected place stays
    // where it is: it is the copy a group keeps.
    std::vector<Refusal> refusals;

    [[nodiscard]] bool isRefused(std::size_t file) const {
        return file < refusals.size() && !refusals[file].reason.empty();
    }
    // A refused file that stays where it is (not one in the Trash).
    [[nodiscard]] bool staysInPlace(std::size_t file) const { return isRefused(file) && !refusals[file].inTrash; }
    // Whether any file of the group stays in place.
    [[nodiscard]] bool holdsCopyThatStays() const;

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
// as the distant past; ties keep the earlier file in the group's order. A copy the deletion
// refuses in a protected place stays whatever is ticked, so the choice is made among those first;
// else among the files a deletion would not refuse, and among all only when it would refuse every
// one (a copy in the Trash is no copy kept while another can be).
[[nodiscard]] std::optional<std::size_t> keepFile(const ListedDuplicateGroup& group, KeepStrategy strategy);
// Every path of every group except the kept file's and those a deletion would refuse (groups
// without files are skipped).
[[nodiscard]] PathSet selection(const std::vector<ListedDuplicateGroup>& groups, KeepStrategy strategy);
// The index of the group's only unticked file, not counting the copies in the Trash (they go when
// it is emptied); nothing when none or several are unticked.
[[nodiscard]] std::optional<std::size_t> keptIndex(const ListedDuplicateGroup& group, const PathSet& selected);
// keptIndex's path: the file with the "保留" badge.
[[nodiscard]] std::optional<std::string> keepPath(const ListedDuplicateGroup& group, const PathSet& selected);
// What the group wastes as its card shows it: what deleting every copy but the kept one frees, in
// blocks no other name keeps, leaving out the copies a deletion would refuse. The kept copy is the
// one with the badge (the only one left unticked), else the one the rule keeps; with no copy left
// (noCopyLeft) none is kept, and the figure is what deleting the ticked copies frees.
[[nodiscard]] std::int64_t wastedBytes(const ListedDuplicateGroup& group, KeepStrategy strategy,
                                       const PathSet& selected);
// Whether no copy of the group is left unticked, not counting the copies in the Trash (they go
// when it is emptied); one refused elsewhere is never ticked, so it is left.
[[nodiscard]] bool noCopyLeft(const ListedDuplicateGroup& group, const PathSet& selected);
// Whether moving the ticked copies to the Trash leaves the group's content nowhere else: some copy
// is ticked, none is left (noCopyLeft), and no other name of a ticked one keeps its blocks
// outside the Trash (as freedByTrash says).
[[nodiscard]] bool keepsNoCopyOutsideTrash(const ListedDuplicateGroup& group, const PathSet& selected);
// warning when some group would keep no copy: every file of it a deletion would take (not one it
// refuses, and there is one) is ticked and none stays in place; else positive.
[[nodiscard]] SelectionRisk duplicateSelectionRisk(const std::vector<ListedDuplicateGroup>& groups,
                                                   const PathSet& selected);

} // namespace DuplicateKeepRules
} // namespace qnt
