/*
 * Derives what the System Data page and its cleanup sheet show from the scanner's contributor
 * records and child lists. This covers the display texts, chosen by interface language, the
 * home-relative path, the size column text, groups in a fixed category order, counts and sums, bar
 * widths, and a symbol and colour category per category text. Every function computes its result
 * from its arguments and the current interface language alone, so a caller can rerun them on every
 * redraw. The category text is the shared key: grouped walks categoryOrder, while icon and
 * category look it up in a smaller table with a gear fallback.
 */
#include "views/systemData/SystemDataSupport.h"

#include "model/SharedBlocks.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/PathUtils.h"

#include <algorithm>
#include <utility>

namespace qnt::SystemDataSupport {

namespace {

// The stored text in a Chinese interface, its translation where one exists, else the category's
// generic text under the symbolic key.
std::string localized(const std::string& stored, const std::string& category, std::string_view ending) {
    // Any code starting with "zh" shows the stored text untouched, since the records carry Chinese
    // titles and explanations.
    if (L10n::effectiveCode().starts_with("zh")) {
        return stored;
    }
    // The stored text itself serves as the translation key. Only when no table has it does the
    // generic text apply: category "缓存" with ending ".title" looks up "systemdata.缓存.title".
    if (L10n::hasKey(stored)) {
        return L10n::t(stored);
    }
    const std::string genericKey = "systemdata." + category + std::string(ending);
    return L10n::t(genericKey);
}

// With showMissing every location is visible; otherwise only those isPresent accepts, so an
// unmeasured or zero-byte location is hidden.
bool isVisible(const SystemDataContributor& contributor, bool showMissing) {
    return showMissing || isPresent(contributor);
}

// Ties a category text to its symbol name and to the node category whose colour tints its rows.
struct CategoryLook {
    std::string_view text;
    std::string_view icon;
    NodeCategory category;
};

// Two texts may share one node category (应用数据 and 通信 both use library). 日志, 内存 and 系统 have no
// entry and get otherLook.
const CategoryLook looks[] = {
    {"缓存", "internaldrive.fill", NodeCategory::caches},    {"应用数据", "folder.fill", NodeCategory::library},
    {"开发", "hammer.fill", NodeCategory::developer},        {"备份", "externaldrive.fill", NodeCategory::documents},
    {"通信", "envelope.fill", NodeCategory::library},        {"云盘", "cloud.fill", NodeCategory::cloud},
    {"虚拟机", "shippingbox.fill", NodeCategory::developer}, {"废纸篓", "trash.fill", NodeCategory::trash},
};

// The fallback for any text outside looks; its empty text is never compared, it is only returned.
const CategoryLook otherLook{"", "gearshape.2.fill", NodeCategory::system};

// Linear search; the first exact match of the category text wins.
const CategoryLook& lookOf(std::string_view category) {
    for (const auto& look : looks) {
        if (look.text == category) {
            return look;
        }
    }
    return otherLook;
}

} // namespace

std::string localizedTitle(const SystemDataContributor& contributor) {
    return localized(contributor.title, contributor.category, ".title");
}

std::string localizedExplanation(const SystemDataContributor& contributor) {
    return localized(contributor.explanation, contributor.category, ".explanation");
}

std::string displayPath(const std::string& path, const std::string& home) {
    // Whole components only: a sibling whose name merely starts with the home folder's name is
    // somebody else's folder and keeps its full path.
    if (home.empty() || home == "/" || !PathUtils::isSameOrBelow(path, home)) {
        return path;
    }
    // isSameOrBelow has already confirmed the prefix, so dropping home.size() characters leaves ""
    // for the home itself or "/rest" below it. Home "/Users/a" with path "/Users/a/Library" gives
    // "~/Library"; the min keeps substr in range.
    return "~" + path.substr(std::min(home.size(), path.size()));
}

// The checks run in priority order: an access error outranks a size, and a measured size outranks
// the exists flag, so an unreadable location shows 无权限 even when it has a size.
std::string sizeText(const SystemDataContributor& contributor, bool scanning) {
    if (contributor.accessError) {
        return L10n::t("无权限");
    }
    if (contributor.size) {
        return formattedBytesShort(*contributor.size);
    }
    if (!contributor.exists) {
        return L10n::t("未找到");
    }
    // An existing location with neither size nor error shows the ellipsis while a scan may still
    // measure it, and the dash once scanning has stopped.
    return scanning ? "…" : "—";
}

// Built on first call and returned by reference; grouped emits groups in exactly this order, and a
// category outside it never gets a group.
const std::vector<std::string>& categoryOrder() {
    static const std::vector<std::string> order{"缓存",   "应用数据", "开发", "备份", "通信", "云盘",
                                                "虚拟机", "废纸篓",   "日志", "内存", "系统"};
    return order;
}

bool isPresent(const SystemDataContributor& contributor) {
    // A missing size counts as absent, so a location is not present until measured.
    return contributor.exists && contributor.size && *contributor.size > 0;
}

// Categories form the outer loop and contributors the inner one, so within a group locations keep
// their input order.
std::vector<Group> grouped(const std::vector<SystemDataContributor>& list, bool showMissing) {
    std::vector<Group> groups;
    for (const auto& category : categoryOrder()) {
        Group group{category, {}};
        for (const auto& contributor : list) {
            if (contributor.category == category && isVisible(contributor, showMissing)) {
                group.locations.push_back(contributor);
            }
        }
        if (!group.locations.empty()) {
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

std::int64_t visibleCount(const std::vector<SystemDataContributor>& list, bool showMissing) {
    return std::count_if(list.begin(), list.end(),
                         [showMissing](const SystemDataContributor& c) { return isVisible(c, showMissing); });
}

// Counts exactly the locations isPresent rejects, whatever showMissing is, so the view can offer
// its toggle while they are hidden.
std::int64_t missingCount(const std::vector<SystemDataContributor>& list) {
    return std::count_if(list.begin(), list.end(),
                         [](const SystemDataContributor& c) { return !c.exists || !c.size || *c.size == 0; });
}

// Unmeasured locations add 0; nested paths are added as they stand, so a byte can be counted
// twice.
std::int64_t measuredTotal(const std::vector<SystemDataContributor>& list) {
    std::int64_t total = 0;
    for (const auto& contributor : list) {
        total += contributor.size.value_or(0);
    }
    return total;
}

// Starting at 1 keeps the result a safe divisor even for an empty list or all-zero sizes.
std::int64_t maxSize(const std::vector<SystemDataContributor>& list) {
    std::int64_t largest = 1;
    for (const auto& contributor : list) {
        largest = std::max(largest, contributor.size.value_or(0));
    }
    return largest;
}

// Example: size 250, maxSize 1000, width 100 gives 25. A missing size or non-positive maxSize
// gives ratio 0 and so the 2-point floor; the clamp caps sizes above maxSize at the full width.
double barFillWidth(std::optional<std::int64_t> size, std::int64_t maxSize, double width) {
    double ratio = 0;
    if (size && maxSize > 0) {
        ratio = std::clamp(static_cast<double>(*size) / static_cast<double>(maxSize), 0.0, 1.0);
    }
    return std::max(2.0, width * ratio);
}

std::string_view icon(std::string_view category) {
    return lookOf(category).icon;
}

NodeCategory category(std::string_view category) {
    return lookOf(category).category;
}

// Only the exact safe level preselects. Children with duplicate ids collapse into one entry of the
// set.
std::set<std::string> preselection(const std::vector<SystemDataChild>& children, SafetyLevel safety) {
    std::set<std::string> ids;
    if (safety == SafetyLevel::safe) {
        for (const auto& child : children) {
            ids.insert(child.id);
        }
    }
    return ids;
}

std::vector<SystemDataChild> childrenWithIds(const std::vector<SystemDataChild>& children,
                                             const std::set<std::string>& ids) {
    std::vector<SystemDataChild> chosen;
    for (const auto& child : children) {
        if (ids.contains(child.id)) {
            chosen.push_back(child);
        }
    }
    return chosen;
}

// std::max compares the scoped enum by its underlying values, so this takes the latest-declared
// level present, starting from safe.
SafetyLevel highestRisk(const std::vector<SystemDataChild>& children, SafetyLevel fallback) {
    if (children.empty()) {
        return fallback;
    }
    SafetyLevel highest = SafetyLevel::safe;
    for (const auto& child : children) {
        highest = std::max(highest, child.risk);
    }
    return highest;
}

// Both sums build the same parts list through SharedBlocks, so totalSize and freedSize agree for
// one selection.
std::int64_t totalSize(const std::vector<SystemDataChild>& children) {
    return SharedBlocks::distinct(SharedBlocks::partsOf(children));
}

std::int64_t freedSize(const std::vector<SystemDataChild>& children) {
    return SharedBlocks::freed(SharedBlocks::partsOf(children));
}

} // namespace qnt::SystemDataSupport
