/*
 * Unit-tests the pure helpers the System Data page builds on. They group contributors by category
 * in a fixed group order, count visible and missing ones, sum sizes and scale them into bar
 * widths, and pick a size text. They also translate titles, shorten home paths, map categories to
 * icons and node categories, and apply the cleanup selection rules. Contributors come from the
 * local `location` helper, so every field other than id, category, size and exists keeps its
 * default. Checks that depend on language pin it with a guard for their scope.
 */
#include "views/systemData/SystemDataSupport.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

namespace SD = SystemDataSupport;

// Sets only the fields that grouping, counting and sizing read. Since exists defaults to true, a
// plain call describes a present location whose size decides the rest.
SystemDataContributor location(std::string id, std::string category, std::optional<std::int64_t> size,
                               bool exists = true) {
    SystemDataContributor c;
    c.id = std::move(id);
    c.category = std::move(category);
    c.size = size;
    c.exists = exists;
    return c;
}

// Returns the group's location ids in the order the group holds them, so one comparison checks
// both membership and order.
std::vector<std::string> ids(const SD::Group& group) {
    std::vector<std::string> out;
    for (const auto& c : group.locations) {
        out.push_back(c.id);
    }
    return out;
}

// Forces the interface language for its scope and clears the override on destruction, so a
// language set here cannot leak into later tests even when an assertion ends the test early.
class LanguageGuard {
public:
    explicit LanguageGuard(const std::string& code) { L10n::setOverrideCode(code); }
    ~LanguageGuard() { L10n::setOverrideCode(std::nullopt); }
};

TEST(SystemDataSupportTest, GroupsFollowTheOrderAndListLogsAndMemoryBeforeSystem) {
    // Every category of the fixed table, in an order unlike the groups', plus one outside it.
    const std::vector<SystemDataContributor> list{
        location("swap", "内存", 800),       location("logs", "日志", 300), location("cache", "缓存", 100),
        location("odd", "别的", 50),         location("sys", "系统", 40),   location("trash", "废纸篓", 70),
        location("private-log", "日志", 20), location("vm", "虚拟机", 60),
    };
    // Passing false hides missing locations, but every row here exists with a positive size. The
    // only difference between input and output is order, plus the category that no group takes.
    const auto groups = SD::grouped(list, false);
    std::vector<std::string> order;
    for (const auto& group : groups) {
        order.push_back(group.category);
    }
    // Memory comes before logs in the input but after them here, so the groups follow their own
    // fixed order, not the list's. The two log rows merge into one group, and "别的" gets none,
    // which leaves six groups from eight rows.
    EXPECT_EQ(order, (std::vector<std::string>{"缓存", "虚拟机", "废纸篓", "日志", "内存", "系统"}));
    EXPECT_EQ(ids(groups[3]), (std::vector<std::string>{"logs", "private-log"})) << "list order within a group";
    // The location whose category is in no group still counts everywhere else.
    EXPECT_EQ(SD::visibleCount(list, false), 8);
    // 800 + 300 + 100 + 50 + 40 + 70 + 20 + 60 = 1,440, and the largest of these is the memory
    // row's 800.
    EXPECT_EQ(SD::measuredTotal(list), 1'440);
    EXPECT_EQ(SD::maxSize(list), 800);
}

TEST(SystemDataSupportTest, MissingEmptyAndUnmeasuredLocationsHideUnlessAsked) {
    const std::vector<SystemDataContributor> list{
        location("present", "缓存", 10),
        location("empty", "缓存", 0),
        location("unmeasured", "缓存", std::nullopt),
        location("gone", "缓存", std::nullopt, false),
        location("gone-but-sized", "缓存", 5, false), // exists decides, whatever the size says
    };
    // Everything except "present" counts as missing: a zero size, an unknown size and a false
    // exists flag each qualify.
    EXPECT_EQ(SD::missingCount(list), 4);
    EXPECT_EQ(SD::visibleCount(list, false), 1);
    // With missing shown, all five rows are listed, including the one with no size at all.
    EXPECT_EQ(SD::visibleCount(list, true), 5);
    ASSERT_EQ(SD::grouped(list, false).size(), 1u);
    EXPECT_EQ(ids(SD::grouped(list, false)[0]), (std::vector<std::string>{"present"}));
    EXPECT_EQ(ids(SD::grouped(list, true)[0]).size(), 5u);
    // The sum is 10 + 0 + 5 = 15. The unknown sizes add nothing, and the gone-but-sized row still
    // counts.
    EXPECT_EQ(SD::measuredTotal(list), 15) << "every known size, whatever exists says";
    // An empty list yields no groups, even with missing locations shown, so no group is ever
    // created without rows.
    EXPECT_TRUE(SD::grouped({}, true).empty());
}

TEST(SystemDataSupportTest, LargestSizeIsAtLeastOneAndBarsKeepAStub) {
    // maxSize never returns less than 1, so it can divide a size for a bar width without a zero
    // check, even for an empty or all-zero list.
    EXPECT_EQ(SD::maxSize({}), 1);
    EXPECT_EQ(SD::maxSize({location("a", "缓存", std::nullopt)}), 1);
    EXPECT_EQ(SD::maxSize({location("a", "缓存", 0), location("b", "缓存", 1)}), 1);
    EXPECT_EQ(SD::measuredTotal({location("a", "缓存", std::nullopt)}), 0);

    // The width is size / largest × full width, kept between a 2-point stub and the full width.
    // For example, 2,500 / 5,000 × 100 = 50.
    EXPECT_DOUBLE_EQ(SD::barFillWidth(5'000, 5'000, 100), 100);
    EXPECT_DOUBLE_EQ(SD::barFillWidth(2'500, 5'000, 100), 50);
    EXPECT_DOUBLE_EQ(SD::barFillWidth(50, 5'000, 100), 2) << "one hundredth is 1 point: shown as 2";
    EXPECT_DOUBLE_EQ(SD::barFillWidth(0, 5'000, 100), 2);
    EXPECT_DOUBLE_EQ(SD::barFillWidth(std::nullopt, 5'000, 100), 2);
    EXPECT_DOUBLE_EQ(SD::barFillWidth(9'000, 5'000, 100), 100) << "capped at the full width";
}

// Each row is decided by the first rule it matches, in this order. An access error wins over a
// real size of 0. A known size shows even while scanning. A location that does not exist shows
// "未找到" before its unknown size is considered. An unknown size shows "…" while scanning and "—"
// after.
TEST(SystemDataSupportTest, SizeTextTakesTheFirstMatchingCase) {
    LanguageGuard zh("zh-Hans");
    auto noAccess = location("a", "缓存", 0);
    noAccess.accessError = true;
    const struct {
        SystemDataContributor contributor;
        bool scanning;
        std::string text;
    } cases[] = {
        {noAccess, false, "无权限"},
        {location("a", "缓存", 0), false, formattedBytesShort(0)},
        {location("a", "缓存", 2'500'000), true, "2.5 MB"},
        {location("a", "缓存", std::nullopt, false), true, "未找到"},
        {location("a", "缓存", std::nullopt), true, "…"},
        {location("a", "缓存", std::nullopt), false, "—"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SD::sizeText(c.contributor, c.scanning), c.text);
    }
}

TEST(SystemDataSupportTest, TitlesAreStoredInChineseTranslatedElsewhereOrFallBackToTheCategory) {
    // The first row of the real table is used for a made-up home, so its title is one that has
    // translations. The copy differs only in title and explanation texts that have none.
    auto known = SystemDataScanner::contributors("/home/u").front(); // "用户缓存", translated in every table
    SystemDataContributor unknown = known;
    unknown.title = "没有翻译的标题";
    unknown.explanation = "没有翻译的说明";
    {
        LanguageGuard hant("zh-Hant");
        // Traditional Chinese uses the stored Simplified text as is, whether or not a translation
        // exists.
        EXPECT_EQ(SD::localizedTitle(known), "用户缓存") << "Traditional Chinese shows the stored text";
        EXPECT_EQ(SD::localizedTitle(unknown), "没有翻译的标题");
    }
    LanguageGuard en("en");
    EXPECT_EQ(SD::localizedTitle(known), "User Caches");
    // In English, an untranslated title or explanation falls back to the translation of its
    // category's key.
    EXPECT_EQ(SD::localizedTitle(unknown), L10n::t("systemdata.缓存.title"));
    EXPECT_EQ(SD::localizedExplanation(unknown), L10n::t("systemdata.缓存.explanation"));
    EXPECT_NE(SD::localizedTitle(unknown), "systemdata.缓存.title") << "the category keys are translated";
    // A category with no key of its own makes the title fall back to the bare key text.
    unknown.category = "无此类别";
    EXPECT_EQ(SD::localizedTitle(unknown), "systemdata.无此类别.title") << "no translation at all: the key";
}

TEST(SystemDataSupportTest, HomePathsShortenOnlyAtAWholeComponent) {
    // Home is replaced by "~" only when the path continues with "/" or ends there. "/home/bobby"
    // and "/home/bo" share a prefix with the home but not a whole component, so they stay as
    // given.
    const std::vector<std::pair<std::string, std::string>> table{
        {"/home/bob", "~"},
        {"/home/bob/", "~/"},
        {"/home/bob/Library/Caches", "~/Library/Caches"},
        {"/home/bobby", "/home/bobby"},
        {"/home/bobby/Library", "/home/bobby/Library"},
        {"/home/bo", "/home/bo"},
        {"/Library/Caches", "/Library/Caches"},
    };
    for (const auto& [path, shown] : table) {
        EXPECT_EQ(SD::displayPath(path, "/home/bob"), shown) << path;
    }
    // An empty home never shortens anything, so a path is not turned into "~" by matching the
    // empty prefix.
    EXPECT_EQ(SD::displayPath("/home/bob/x", ""), "/home/bob/x");
}

TEST(SystemDataSupportTest, CategoryLooks) {
    EXPECT_EQ(SD::icon("缓存"), "internaldrive.fill");
    EXPECT_EQ(SD::category("缓存"), NodeCategory::caches);
    EXPECT_EQ(SD::icon("通信"), "envelope.fill");
    EXPECT_EQ(SD::category("通信"), NodeCategory::library);
    EXPECT_EQ(SD::category("备份"), NodeCategory::documents);
    EXPECT_EQ(SD::category("虚拟机"), NodeCategory::developer);
    // Any category without its own look, including the empty string, falls back to the gear icon
    // and the system node category.
    for (const char* other : {"日志", "内存", "系统", ""}) {
        EXPECT_EQ(SD::icon(other), "gearshape.2.fill") << other;
        EXPECT_EQ(SD::category(other), NodeCategory::system) << other;
    }
}

TEST(SystemDataSupportTest, CleanupSelectionRules) {
    // Three children with sizes 10, 20 and 30, all marked caution.
    std::vector<SystemDataChild> children(3);
    for (int i = 0; i < 3; ++i) {
        children[i].id = "/c/" + std::to_string(i);
        children[i].size = 10 * (i + 1);
        children[i].risk = SafetyLevel::caution;
    }
    // With the level safe, all three children are preselected, even though each child's own risk
    // is caution. At any higher level, none are.
    EXPECT_EQ(SD::preselection(children, SafetyLevel::safe).size(), 3u);
    for (SafetyLevel level : {SafetyLevel::caution, SafetyLevel::dangerous, SafetyLevel::system}) {
        EXPECT_TRUE(SD::preselection(children, level).empty());
    }
    // The result follows the children's order, not the order of the requested ids, and ids with no
    // matching child are ignored. Here that gives /c/0 and /c/2, totalling 10 + 30 = 40.
    const auto chosen = SD::childrenWithIds(children, {"/c/2", "/c/0", "/elsewhere"});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].id, "/c/0") << "list order, unknown ids ignored";
    EXPECT_EQ(SD::totalSize(chosen), 40);
    // With no children, the given level is the result. Otherwise the result is the highest of that
    // level and the children's risks, so one system child raises the whole set to system.
    EXPECT_EQ(SD::highestRisk({}, SafetyLevel::dangerous), SafetyLevel::dangerous);
    children[1].risk = SafetyLevel::system;
    EXPECT_EQ(SD::highestRisk(children, SafetyLevel::safe), SafetyLevel::system);
}

} // namespace
} // namespace qnt
