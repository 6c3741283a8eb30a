#include "model/DuplicateKeepRules.h"

#include "FreshDefaults.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace qnt;

namespace {

FileNode::TimePoint year(int y) {
    // 1 January of the year, near enough: only the order matters.
    return FileNode::TimePoint(std::chrono::seconds(static_cast<std::int64_t>(y - 1970) * 31'556'952));
}

struct ListedFile {
    std::string path;
    std::optional<FileNode::TimePoint> modified;
};

// A group as the page lists it. The nodes need no tree: the rules read the listed paths.
ListedDuplicateGroup group(std::initializer_list<ListedFile> files, std::int64_t size = 1'500'000) {
    ListedDuplicateGroup g;
    g.group.size = size;
    g.group.id = "id";
    for (const auto& f : files) {
        const auto slash = f.path.rfind('/');
        g.group.files.push_back(FileNode::makeFile(f.path.substr(slash + 1), size, size, f.modified));
        g.paths.push_back(f.path);
    }
    g.measure();
    return g;
}

TEST(KeepStrategyTest, RawValuesRoundTripAndNothingElseIsAccepted) {
    std::vector<std::string> raws;
    for (KeepStrategy s : KeepStrategies::allCases) {
        raws.push_back(KeepStrategies::rawValue(s));
        EXPECT_EQ(KeepStrategies::fromRawValue(raws.back()), s);
    }
    EXPECT_EQ(raws, (std::vector<std::string>{"oldest", "newest", "shortestPath", "manual"}));
    for (const char* other : {"", "Oldest", "manual ", "shortest", "shortestpath"}) {
        EXPECT_FALSE(KeepStrategies::fromRawValue(other)) << other;
    }
    test::FreshDefaults fresh;
    L10n::setOverrideCode("zh-Hans");
    EXPECT_EQ(KeepStrategies::title(KeepStrategy::oldest), "保留最早修改");
    EXPECT_EQ(KeepStrategies::title(KeepStrategy::manual), "手动选择");
    L10n::setOverrideCode("en");
    EXPECT_NE(KeepStrategies::title(KeepStrategy::newest), "保留最新修改") << "translated";
    L10n::setOverrideCode(std::nullopt);
}

TEST(KeepRulesTest, CharactersAreWhatAReaderCounts) {
    const struct {
        std::string path;
        std::size_t characters;
    } cases[] = {
        {"", 0},
        {"/a/b.bin", 8},
        {"/数据/照片.jpg", 10},                   // each Chinese character counts one
        {"/cafe\xCC\x81/x", 7},                   // e + combining acute accent: one character
        {"/\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2}, // a thumbs-up with its skin tone: one
        {"/a\r\nb", 4},                           // CR LF is one cluster
        {"/bad-\xE9\xFF", 7},                     // two stray bytes: one character each
        {"/cut-\xE2\x82", 7},                     // a sequence cut short: each of its bytes counts one
        {"/a\r\n\xC3\xA9", 4},                    // CR LF just before the first non-ASCII character
        {"/x\xCC\x81y", 3},                       // a combining mark joins the ASCII letter before it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateKeepRules::characterCount(c.path), c.characters) << c.path;
    }
}

TEST(KeepRulesTest, EachRuleKeepsItsFile) {
    // The finder's order puts the undated file first.
    const auto mixed =
        group({{"/d/none.bin", std::nullopt}, {"/d/y2020.bin", year(2020)}, {"/d/y2021.bin", year(2021)}});
    const auto sameDate = group({{"/d/first.bin", year(2022)}, {"/d/second.bin", year(2022)}});
    const auto undated = group({{"/d/a.bin", std::nullopt}, {"/d/b.bin", std::nullopt}});
    // Same length in characters: the first wins. The Chinese path is shorter in characters (10)
    // than the Latin one (11), though longer in bytes.
    const auto sameLength = group({{"/abc/1.bin", year(2021)}, {"/xyz/2.bin", year(2020)}});
    const auto chinese = group({{"/abcd/1.bin", year(2020)}, {"/数据/照片.bin", year(2021)}});
    const auto shorterLater = group({{"/long/folder/x.bin", year(2020)}, {"/s/x.bin", year(2021)}});
    const struct {
        const char* name;
        const ListedDuplicateGroup& group;
        KeepStrategy strategy;
        std::size_t kept;
    } cases[] = {
        {"undated beats every date", mixed, KeepStrategy::oldest, 0},
        {"manual keeps the first", mixed, KeepStrategy::manual, 0},
        {"newest", mixed, KeepStrategy::newest, 2},
        {"equal dates, oldest", sameDate, KeepStrategy::oldest, 0},
        {"equal dates, newest", sameDate, KeepStrategy::newest, 0},
        {"no dates, newest", undated, KeepStrategy::newest, 0},
        {"no dates, oldest", undated, KeepStrategy::oldest, 0},
        {"equal lengths", sameLength, KeepStrategy::shortestPath, 0},
        {"Chinese counts per character", chinese, KeepStrategy::shortestPath, 1},
        {"shorter later path", shorterLater, KeepStrategy::shortestPath, 1},
        {"oldest of the date order", sameLength, KeepStrategy::oldest, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateKeepRules::keepFile(c.group, c.strategy), c.kept) << c.name;
    }
    EXPECT_FALSE(DuplicateKeepRules::keepFile(ListedDuplicateGroup{}, KeepStrategy::manual));
}

TEST(KeepRulesTest, SelectionTicksAllButTheKeptFile) {
    const std::vector<ListedDuplicateGroup> groups{
        group({{"/d/none.bin", std::nullopt}, {"/d/y2020.bin", year(2020)}, {"/d/y2021.bin", year(2021)}}),
        ListedDuplicateGroup{}, // skipped, not an error
        group({{"/e/a.bin", year(2019)}, {"/e/b.bin", year(2018)}}),
    };
    EXPECT_EQ(DuplicateKeepRules::selection(groups, KeepStrategy::oldest),
              (PathSet{"/d/y2020.bin", "/d/y2021.bin", "/e/a.bin"}));
    EXPECT_EQ(DuplicateKeepRules::selection(groups, KeepStrategy::newest),
              (PathSet{"/d/none.bin", "/d/y2020.bin", "/e/b.bin"}));
    EXPECT_EQ(DuplicateKeepRules::selection(groups, KeepStrategy::manual),
              (PathSet{"/d/y2020.bin", "/d/y2021.bin", "/e/b.bin"}));
    EXPECT_TRUE(DuplicateKeepRules::selection({}, KeepStrategy::oldest).empty());
    // The same inputs always give the same answer.
    EXPECT_EQ(DuplicateKeepRules::selection(groups, KeepStrategy::shortestPath),
              DuplicateKeepRules::selection(groups, KeepStrategy::shortestPath));
}

TEST(KeepRulesTest, BadgeTotalsAndTint) {
    const auto three = group({{"/d/a.bin", year(2020)}, {"/d/b.bin", year(2021)}, {"/d/c.bin", year(2022)}});
    const auto two = group({{"/e/a.bin", year(2020)}, {"/e/b.bin", year(2021)}});
    const std::vector<ListedDuplicateGroup> groups{three, two};
    const struct {
        const char* name;
        PathSet ticked;
        std::optional<std::string> badge; // of the group of three
        SelectionRisk risk;
    } cases[] = {
        {"two unticked: no badge", {"/d/a.bin", "/e/b.bin"}, std::nullopt, SelectionRisk::positive},
        {"exactly one unticked", {"/d/a.bin", "/d/c.bin", "/e/b.bin"}, "/d/b.bin", SelectionRisk::positive},
        {"whole group ticked", {"/d/a.bin", "/d/b.bin", "/d/c.bin"}, std::nullopt, SelectionRisk::warning},
        {"the other group whole", {"/e/a.bin", "/e/b.bin"}, std::nullopt, SelectionRisk::warning},
        {"nothing ticked", {}, std::nullopt, SelectionRisk::positive},
        {"a tick no group holds", {"/f/a.bin"}, std::nullopt, SelectionRisk::positive},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateKeepRules::keepPath(three, c.ticked), c.badge) << c.name;
        EXPECT_EQ(DuplicateKeepRules::duplicateSelectionRisk(groups, c.ticked), c.risk) << c.name;
    }
    // An empty group is never "wholly ticked"; no groups at all are safe.
    EXPECT_EQ(DuplicateKeepRules::duplicateSelectionRisk({ListedDuplicateGroup{}}, {}), SelectionRisk::positive);
    EXPECT_EQ(DuplicateKeepRules::duplicateSelectionRisk({}, {}), SelectionRisk::positive);
}

// What a group wastes is what deleting every copy but the kept one frees; a copy whose blocks
// another name keeps frees nothing. A copy the deletion refuses is never ticked nor counted: in the
// Trash it is no copy kept while another can be, in a protected place it stays and is the one kept.
TEST(KeepRulesTest, WastedBytesAreWhatDeletingAllButTheKeptCopyFrees) {
    const auto three = group({{"/d/a.bin", year(2020)}, {"/d/b.bin", year(2021)}, {"/d/c.bin", year(2022)}});
    // The same copies where deleting each frees something else: a whole copy, a sparse one, a
    // name whose blocks another name keeps.
    auto blocks = three;
    blocks.freed = {1'500'000, 4'096, 0};
    const ListedDuplicateGroup::Refusal trash{"in the Trash", true};
    const ListedDuplicateGroup::Refusal guarded{"protected", false};
    const auto refused = [](ListedDuplicateGroup g, std::vector<ListedDuplicateGroup::Refusal> refusals) {
        g.refusals = std::move(refusals);
        return g;
    };
    const auto inTrash = refused(three, {trash, {}, {}});
    const auto allInTrash = refused(three, {trash, trash, trash});
    const auto newestGuarded = refused(three, {{}, {}, guarded});
    const auto guardedAndTrash = refused(three, {trash, guarded, {}});
    const struct {
        const char* name;
        const ListedDuplicateGroup& group;
        KeepStrategy strategy;
        std::size_t kept;
        PathSet ticked;
        std::int64_t wasted;
    } cases[] = {
        {"plain copies, oldest", three, KeepStrategy::oldest, 0, {"/d/b.bin", "/d/c.bin"}, 3'000'000},
        {"plain copies, newest", three, KeepStrategy::newest, 2, {"/d/a.bin", "/d/b.bin"}, 3'000'000},
        {"blocks, oldest kept", blocks, KeepStrategy::oldest, 0, {"/d/b.bin", "/d/c.bin"}, 4'096},
        {"blocks, newest kept", blocks, KeepStrategy::newest, 2, {"/d/a.bin", "/d/b.bin"}, 1'504'096},
        {"oldest in the Trash", inTrash, KeepStrategy::oldest, 1, {"/d/c.bin"}, 1'500'000},
        {"manual passes the Trash", inTrash, KeepStrategy::manual, 1, {"/d/c.bin"}, 1'500'000},
        {"every copy in the Trash", allInTrash, KeepStrategy::newest, 2, {}, 0},
        {"a protected copy is kept, not the oldest",
         newestGuarded,
         KeepStrategy::oldest,
         2,
         {"/d/a.bin", "/d/b.bin"},
         3'000'000},
        {"a protected copy is kept, not the Trash's",
         guardedAndTrash,
         KeepStrategy::manual,
         1,
         {"/d/c.bin"},
         1'500'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateKeepRules::keepFile(c.group, c.strategy), c.kept) << c.name;
        const PathSet ticked = DuplicateKeepRules::selection({c.group}, c.strategy);
        EXPECT_EQ(ticked, c.ticked) << c.name;
        EXPECT_EQ(DuplicateKeepRules::wastedBytes(c.group, c.strategy, ticked), c.wasted) << c.name;
    }
    EXPECT_EQ(DuplicateKeepRules::wastedBytes(ListedDuplicateGroup{}, KeepStrategy::oldest, {}), 0);
    // The copy in the Trash is no copy kept: the badge goes to the one outside, and ticking every
    // copy outside warns; where the deletion would take nothing, nothing is at risk. A protected
    // copy stays: it takes the badge, and no tick puts its group at risk.
    EXPECT_EQ(DuplicateKeepRules::keepPath(inTrash, {"/d/c.bin"}), "/d/b.bin");
    EXPECT_EQ(DuplicateKeepRules::duplicateSelectionRisk({inTrash}, {"/d/b.bin", "/d/c.bin"}), SelectionRisk::warning);
    EXPECT_EQ(DuplicateKeepRules::duplicateSelectionRisk({allInTrash}, {"/d/a.bin", "/d/b.bin", "/d/c.bin"}),
              SelectionRisk::positive);
    EXPECT_EQ(DuplicateKeepRules::keepPath(newestGuarded, {"/d/a.bin", "/d/b.bin"}), "/d/c.bin");
    EXPECT_EQ(DuplicateKeepRules::duplicateSelectionRisk({newestGuarded}, {"/d/a.bin", "/d/b.bin"}),
              SelectionRisk::positive);
}

// The card's figure follows the copy left unticked, wherever the badge went by hand: the figure is
// what deleting every other copy frees, so a badge moved onto the copy the others' blocks make
// worth keeping leaves only what the others free. With two or more unticked, the rule's copy
// counts; with none left (a copy in the Trash is none), what the ticked copies free.
TEST(KeepRulesTest, TheFigureToFreeFollowsTheBadge) {
    auto g = group({{"/d/a.bin", year(2020)}, {"/d/b.bin", year(2021)}, {"/d/c.bin", year(2022)}});
    // a is a sparse copy: deleting it frees only its few blocks.
    g.freed = {4'096, 3'000'000, 3'000'000};
    auto trashed = g;
    trashed.refusals = {{"in the Trash", true}, {}, {}};
    auto guarded = g;
    guarded.refusals = {{}, {}, {"protected", false}};
    const struct {
        const char* name;
        const ListedDuplicateGroup& group;
        PathSet ticked;
        std::int64_t wasted;
        bool noCopyLeft;
    } cases[] = {
        {"the rule's copy (a) kept", g, {"/d/b.bin", "/d/c.bin"}, 6'000'000, false},
        {"badge moved to b", g, {"/d/a.bin", "/d/c.bin"}, 3'004'096, false},
        {"badge moved to c", g, {"/d/a.bin", "/d/b.bin"}, 3'004'096, false},
        {"two unticked: the rule's copy", g, {"/d/c.bin"}, 6'000'000, false},
        {"none ticked: the rule's copy", g, {}, 6'000'000, false},
        {"all ticked: what they free", g, {"/d/a.bin", "/d/b.bin", "/d/c.bin"}, 6'004'096, true},
        {"a tick no group holds", g, {"/d/a.bin", "/d/b.bin", "/e/c.bin"}, 3'004'096, false},
        {"every copy outside the Trash ticked", trashed, {"/d/b.bin", "/d/c.bin"}, 6'000'000, true},
        {"one outside the Trash left: the badge", trashed, {"/d/c.bin"}, 3'000'000, false},
        {"every copy but the protected one ticked", guarded, {"/d/a.bin", "/d/b.bin"}, 3'004'096, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateKeepRules::wastedBytes(c.group, KeepStrategy::oldest, c.ticked), c.wasted) << c.name;
        EXPECT_EQ(DuplicateKeepRules::noCopyLeft(c.group, c.ticked), c.noCopyLeft) << c.name;
    }
}

// A move leaves a group without a copy outside the Trash when every copy is ticked or already in
// it, unless another name of a ticked copy, outside the Trash, still holds the content.
TEST(KeepRulesTest, AGroupKeepsNoCopyOutsideTheTrashOnlyWhenNothingHoldsItsContent) {
    auto g = group({{"/d/a.bin", year(2020)}, {"/d/b.bin", year(2021)}});
    auto trashed = g;
    trashed.refusals = {{"in the Trash", true}, {}};
    auto guarded = g;
    guarded.refusals = {{"protected", false}, {}};
    auto allTrashed = g;
    allTrashed.refusals = {{"in the Trash", true}, {"in the Trash", true}};
    // b has another name outside the Trash: moving it there frees nothing once the Trash is emptied.
    auto linked = g;
    linked.freedByTrash = {1'500'000, 0};
    const struct {
        const char* name;
        const ListedDuplicateGroup& group;
        PathSet ticked;
        bool lost;
    } cases[] = {
        {"both ticked", g, {"/d/a.bin", "/d/b.bin"}, true},
        {"one left", g, {"/d/b.bin"}, false},
        {"the other copy already in the Trash", trashed, {"/d/b.bin"}, true},
        {"a protected copy stays", guarded, {"/d/b.bin"}, false},
        {"every copy in the Trash, nothing moved", allTrashed, {}, false},
        {"another name of a ticked copy holds it", linked, {"/d/a.bin", "/d/b.bin"}, false},
        {"nothing ticked", g, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuplicateKeepRules::keepsNoCopyOutsideTrash(c.group, c.ticked), c.lost) << c.name;
    }
}

} // namespace
