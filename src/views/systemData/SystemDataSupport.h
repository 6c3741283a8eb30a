#pragma once

#include "engine/SystemDataScanner.h"
#include "model/DirectoryKnowledge.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the System Data page and its cleanup sheet work out from the state's records: the texts a
// location is shown with, its group and look, and the page's sums. Plain functions of their
// arguments, recomputed on every drawing.
namespace qnt::SystemDataSupport {

// --- Texts -------------------------------------------------------------------------------------
// The stored Chinese title in a Chinese interface; elsewhere its translation when a table has
// one, else the translation of "systemdata.<category>.title".
[[nodiscard]] std::string localizedTitle(const SystemDataContributor& contributor);
// The same rule for the explanation, with ".explanation".
[[nodiscard]] std::string localizedExplanation(const SystemDataContributor& contributor);
// The path with the home folder written "~", only when the path is the home folder itself or
// lies below it ("/home/bobby" beside the home "/home/bob" stays as it is).
[[nodiscard]] std::string displayPath(const std::string& path, const std::string& home);
// The size column: "无权限" (translated), the measured size, "未找到" (translated), then "…"
// while a measurement runs and "—" otherwise.
[[nodiscard]] std::string sizeText(const SystemDataContributor& contributor, bool scanning);

// --- Groups and sums ------------------------------------------------------------------------
// The order of the groups. "日志" and "内存" hold measured locations too; "系统" holds none of the
// fixed table but keeps its place for any other location of that category.
[[nodiscard]] const std::vector<std::string>& categoryOrder();

struct Group {
    std::string category;
    std::vector<SystemDataContributor> locations;
};

// A location exists, has a measured size and that size is above zero.
[[nodiscard]] bool isPresent(const SystemDataContributor& contributor);
// The visible locations (present ones, or all of them with showMissing) by category, in
// categoryOrder; a category without a visible location has no group.
[[nodiscard]] std::vector<Group> grouped(const std::vector<SystemDataContributor>& list, bool showMissing);
[[nodiscard]] std::int64_t visibleCount(const std::vector<SystemDataContributor>& list, bool showMissing);
// Locations that are missing, not measured, or measured empty.
[[nodiscard]] std::int64_t missingCount(const std::vector<SystemDataContributor>& list);
// The sum of every measured size.
[[nodiscard]] std::int64_t measuredTotal(const std::vector<SystemDataContributor>& list);
// The largest measured size, at least 1.
[[nodiscard]] std::int64_t maxSize(const std::vector<SystemDataContributor>& list);
// The filled width of a size bar of the given width: the share of maxSize, never under 2 points.
[[nodiscard]] double barFillWidth(std::optional<std::int64_t> size, std::int64_t maxSize, double width);

// --- Look of a category ------------------------------------------------------------------------
// The symbol of a category text ("gearshape.2.fill" for any text outside the table).
[[nodiscard]] std::string_view icon(std::string_view category);
// The node category whose colour tints a row of that category text.
[[nodiscard]] NodeCategory category(std::string_view category);

// --- Snapshots ------------------------------------------------------------------------------------
// How many snapshots get a row of their own; the rest are summed up in one line.
inline constexpr std::size_t listedSnapshots = 6;

// --- Cleanup sheet ----------------------------------------------------------------------------------
// The children ticked by default: all of them for a safe location, none otherwise.
[[nodiscard]] std::set<std::string> preselection(const std::vector<SystemDataChild>& children, SafetyLevel safety);
// The members of children whose id is in ids, in list order.
[[nodiscard]] std::vector<SystemDataChild> childrenWithIds(const std::vector<SystemDataChild>& children,
                                                           const std::set<std::string>& ids);
// The highest risk among the children; the location's own level when there are none.
[[nodiscard]] SafetyLevel highestRisk(const std::vector<SystemDataChild>& children, SafetyLevel fallback);
// The bytes the children take together, a file they share counted once.
[[nodiscard]] std::int64_t totalSize(const std::vector<SystemDataChild>& children);
// What deleting the children frees: totalSize, less the blocks of files a name elsewhere keeps.
[[nodiscard]] std::int64_t freedSize(const std::vector<SystemDataChild>& children);

} // namespace qnt::SystemDataSupport
