/*
 * Exercises DuplicateResults, the state behind the duplicates page. A token from beginSearch gates
 * progress reports and the final finishSearch. The listed groups get their ticks from a
 * KeepStrategy, and toggles, strategy changes, tree replacement, deletions made elsewhere and
 * removePaths must keep ticks, counts and figures in step. expectCountsAgree recomputes the
 * selected count, bytes, risk and waste from scratch through DuplicateKeepRules after each change,
 * so bookkeeping that drifts fails. Later tests cover copies the deletion refuses, names standing
 * in for deleted ones, and how planDeletion with DuplicatePlanCheck refuses groups whose files no
 * longer match the stamps found.
 */
#include "model/DuplicateResults.h"
#include "l10n/L10n.h"
#include "model/DuplicatePlanCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace qnt;
using Content = DuplicateResults::Content;

namespace {

// Wraps a count of seconds as a modification time; the tests compare these times only by their
// order.
FileNode::TimePoint at(std::int64_t seconds) {
    return FileNode::TimePoint(std::chrono::seconds(seconds));
}

// /data with the given files (name, size, modification second), as a scan would leave them.
FileNode::Ptr tree(std::initializer_list<std::pair<std::string, std::int64_t>> files) {
    auto root = FileNode::makeDirectory("/data");
    // Each file is one second later than the one before, so earlier names are older, which the
    // oldest and newest rules depend on.
    std::int64_t second = 1'600'000'000;
    for (const auto& [name, size] : files) {
        root->append(FileNode::makeFile(name, size, size, at(second++)));
    }
    // finalizeTree runs once every child is appended, before any group refers to the files.
    root->finalizeTree();
    return root;
}

// A linear search of the direct children by name, giving nullptr when there is none.
FileNode::Ptr child(const FileNode::Ptr& root, const std::string& name) {
    for (const auto& c : root->children) {
        if (c->name == name) {
            return c;
        }
    }
    return nullptr;
}

DuplicateGroup found(const FileNode::Ptr& root, std::initializer_list<const char*> names, std::int64_t size) {
    DuplicateGroup g;
    // The group id is taken from the first name, so two groups in one test get different ids; an
    // empty list gives an empty id.
    g.id = names.size() ? std::string(*names.begin()) : std::string();
    g.size = size;
    for (const char* name : names) {
        g.files.push_back(child(root, name));
    }
    return g;
}

// The groups as the page lists them when a search ends.
std::vector<ListedDuplicateGroup> listed(std::vector<DuplicateGroup> groups) {
    // No tree guard is passed here; ListingSkipsFilesThatLeftTheTree passes one.
    return DuplicateResults::listed(std::move(groups), nullptr);
}

// A search that ended with these groups.
void searched(DuplicateResults& r, std::vector<DuplicateGroup> groups) {
    const auto token = r.beginSearch();
    // An ASSERT failure inside this void helper returns from the helper only, not from the calling
    // test.
    ASSERT_TRUE(r.finishSearch(token, false, listed(std::move(groups))));
}

std::vector<std::string> pathsOf(const ListedDuplicateGroup& g) {
    return g.paths;
}

// The figures kept tick by tick agree with the files and rules worked out from scratch.
void expectCountsAgree(const DuplicateResults& r, const char* when) {
    std::size_t promised = 0;
    std::int64_t freed = 0;
    for (const auto& file : r.selectedFiles()) {
        // Refused files are left out of the promised count and bytes, which keeps them in line
        // with what the deletion would take.
        if (!file.refused) {
            ++promised;
            freed += file.freed;
        }
    }
    std::int64_t wasted = 0;
    for (const auto& group : r.groups()) {
        // Waste is summed group by group under the current strategy and ticks, so it follows both
        // the rule and ticks made by hand.
        wasted += DuplicateKeepRules::wastedBytes(group, r.keepStrategy(), r.selectedPaths());
    }
    EXPECT_EQ(r.selectedFileCount(), promised) << when;
    EXPECT_EQ(r.selectedBytes(), freed) << when;
    EXPECT_EQ(r.risk(), DuplicateKeepRules::duplicateSelectionRisk(r.groups(), r.selectedPaths())) << when;
    EXPECT_EQ(r.totalWasted(), wasted) << when;
}

TEST(DuplicateResultsTest, ContentFollowsTheSearch) {
    DuplicateResults r;
    // Whether a tree exists is decided first: without one the page shows noTree whatever the
    // search state.
    EXPECT_EQ(r.content(false), Content::noTree);
    EXPECT_EQ(r.content(true), Content::intro);
    const auto token = r.beginSearch();
    EXPECT_EQ(r.content(true), Content::searching);
    EXPECT_EQ(r.content(false), Content::noTree) << "without a tree nothing else shows";
    // A search that finished with no groups moves the page from intro to nothingFound.
    ASSERT_TRUE(r.finishSearch(token, false, {}));
    EXPECT_EQ(r.content(true), Content::nothingFound);
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}});
    const auto again = r.beginSearch();
    ASSERT_TRUE(r.finishSearch(again, false, listed({found(root, {"a", "b"}, 2'000'000)})));
    EXPECT_EQ(r.content(true), Content::groups);
}

TEST(DuplicateResultsTest, MinimumIsInDecimalMegabytes) {
    DuplicateResults r;
    EXPECT_EQ(r.minSizeMB(), 10);
    // Megabytes are decimal: 1 MB is 1,000,000 bytes.
    const std::pair<double, std::int64_t> cases[] = {
        {1, 1'000'000}, {10, 10'000'000}, {50, 50'000'000}, {100, 100'000'000}};
    for (const auto& [mb, bytes] : cases) {
        r.setMinSizeMB(mb);
        EXPECT_EQ(r.minimumBytes(), bytes) << mb;
    }
}

TEST(DuplicateResultsTest, OnlyTheLatestSearchReportsAndEnds) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 3'000'000}, {"d", 3'000'000}});
    DuplicateResults r;
    const auto first = r.beginSearch();
    DuplicateProgress p;
    p.phase = DuplicateProgress::Phase::hashing;
    p.processed = 3;
    // applyProgress accepts a report only under the current search's token, and stores it.
    EXPECT_TRUE(r.applyProgress(first, p));
    EXPECT_EQ(r.progress().processed, 3);

    const auto second = r.beginSearch();
    // Starting another search supersedes the first token.
    EXPECT_EQ(r.progress().processed, 0) << "a new search starts its progress afresh";
    EXPECT_FALSE(r.applyProgress(first, p)) << "a superseded search's report";
    // finishSearch under a stale token is refused, and leaves the running search and its empty
    // groups untouched.
    EXPECT_FALSE(r.finishSearch(first, false, listed({found(root, {"a", "b"}, 2'000'000)})));
    EXPECT_TRUE(r.isSearching());
    EXPECT_TRUE(r.groups().empty());

    // A cancelled search shows nothing, whatever the finder handed back.
    EXPECT_TRUE(r.finishSearch(second, true, listed({found(root, {"c", "d"}, 3'000'000)})));
    // Cancelling still ends the search and marks the tree as searched, so the page moves to
    // nothingFound rather than back to intro.
    EXPECT_FALSE(r.isSearching());
    EXPECT_TRUE(r.hasScanned());
    EXPECT_TRUE(r.groups().empty());
    EXPECT_EQ(r.content(true), Content::nothingFound);
    // Once the search has ended, even its own token is no longer accepted for progress.
    EXPECT_FALSE(r.applyProgress(second, p)) << "a report that arrives after the end";
    EXPECT_EQ(r.progress().processed, 0);
}

TEST(DuplicateResultsTest, AReplacedTreeDropsTheGroupsAndTheRunningSearch) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}});
    DuplicateResults r;
    r.setMinSizeMB(50);
    r.chooseStrategy(KeepStrategy::newest);
    searched(r, {found(root, {"a", "b"}, 2'000'000)});
    ASSERT_EQ(r.content(true), Content::groups);
    // Replacing the tree drops groups and ticks and sends the page back to intro.
    r.treeReplaced();
    EXPECT_EQ(r.content(true), Content::intro);
    EXPECT_TRUE(r.groups().empty());
    EXPECT_TRUE(r.selectedPaths().empty());
    EXPECT_EQ(r.minSizeMB(), 50) << "the choices outlive the tree";
    EXPECT_EQ(r.keepStrategy(), KeepStrategy::newest);

    // A search of the old tree that is still running when the tree goes.
    const auto token = r.beginSearch();
    // Replacing the tree during a search ends that search at once, so its token later fails in
    // finishSearch and the old tree's groups never appear.
    r.treeReplaced();
    EXPECT_FALSE(r.isSearching()) << "the page offers a new search at once";
    EXPECT_FALSE(r.finishSearch(token, false, listed({found(root, {"a", "b"}, 2'000'000)})));
    EXPECT_EQ(r.content(true), Content::intro);
    EXPECT_TRUE(r.groups().empty());
}

TEST(DuplicateResultsTest, TicksFollowTheRuleAndTheButtons) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}, {"d", 3'000'000}, {"e", 3'000'000}});
    DuplicateResults r;
    // Delivered oldest first, as the finder does: a, b, c and d, e by their dates.
    searched(r, {found(root, {"a", "b", "c"}, 2'000'000), found(root, {"d", "e"}, 3'000'000)});
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/b", "/data/c", "/data/e"})) << "all but the oldest";
    expectCountsAgree(r, "after the search");
    // Choosing newest ticks every group afresh from the rule: the triple keeps c, the pair keeps
    // e.
    r.chooseStrategy(KeepStrategy::newest);
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/a", "/data/b", "/data/d"}));
    // Ticking c and unticking a leaves a as the one unticked copy of the first group, so no group
    // is wholly ticked.
    r.toggle("/data/c");
    r.toggle("/data/a");
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/b", "/data/c", "/data/d"}));
    EXPECT_EQ(r.risk(), SelectionRisk::positive);
    expectCountsAgree(r, "after two ticks");
    r.chooseStrategy(KeepStrategy::manual);
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/b", "/data/c", "/data/d"})) << "manual keeps the ticks";
    // Ticking a as well leaves the triple with no copy unticked, so the risk turns to warning.
    r.toggle("/data/a");
    EXPECT_EQ(r.risk(), SelectionRisk::warning) << "every copy of a group ticked";
    expectCountsAgree(r, "a whole group");
    // Ticking e makes the pair whole too; unticking b then gives the triple a copy again, leaving
    // only d and e wholly ticked.
    r.toggle("/data/e");
    r.toggle("/data/b");
    expectCountsAgree(r, "two groups whole, then one");
    // selectAllCopies rebuilds the ticks rather than adding to them, so a and d lose theirs.
    r.selectAllCopies();
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/b", "/data/c", "/data/e"})) << "all but the first of each";
    r.selectNone();
    EXPECT_TRUE(r.selectedPaths().empty());
    EXPECT_TRUE(r.selectedFiles().empty());
    expectCountsAgree(r, "none");
}

// The summary's figure to free is what the groups waste under the rule, and the promise (the
// footer, the alert) what the ticked copies free; a group with no copy left unticked keeps none,
// so its card says what its ticked copies free, as the promise does.
TEST(DuplicateResultsTest, TheFigureToFreeFollowsTheRuleAndThePromiseTheTicks) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}, {"d", 3'000'000}, {"e", 3'000'000}});
    DuplicateResults r;
    searched(r, {found(root, {"a", "b", "c"}, 2'000'000), found(root, {"d", "e"}, 3'000'000)});
    // Under oldest each group wastes all but one copy: 2 × 2,000,000 for the triple plus 3,000,000
    // for the pair, 7,000,000, and the default ticks free exactly that.
    const std::int64_t wasted = 2 * 2'000'000 + 3'000'000;
    EXPECT_EQ(r.totalWasted(), wasted);
    EXPECT_EQ(r.selectedBytes(), wasted);
    r.selectNone();
    EXPECT_EQ(r.totalWasted(), wasted) << "nothing ticked still wastes as much";
    EXPECT_EQ(r.selectedFileCount(), 0u);
    EXPECT_EQ(r.selectedBytes(), 0);
    // Ticking all three copies of the first group leaves it with no copy kept.
    for (const char* path : {"/data/a", "/data/b", "/data/c"}) {
        r.toggle(path);
    }
    // With the group whole, its figure becomes what all three copies free, 6,000,000, plus the
    // pair's 3,000,000 under the rule.
    EXPECT_EQ(r.totalWasted(), 3 * 2'000'000 + 3'000'000) << "a group ticked whole: what its copies free";
    // The promise counts only ticked copies: the triple's 6,000,000, since nothing of the pair is
    // ticked.
    EXPECT_EQ(r.selectedBytes(), 3 * 2'000'000);
    // The whole triple is the one group the deletion would leave with no copy outside the Trash.
    EXPECT_EQ(r.groupsLeftOnlyInTrash(), 1u);
    // Switching to manual keeps the ticks, so the whole-group figure stays.
    r.chooseStrategy(KeepStrategy::manual);
    EXPECT_EQ(r.totalWasted(), 3 * 2'000'000 + 3'000'000);
    expectCountsAgree(r, "a group ticked whole");
    // Unticking b gives the group a copy to keep again, so its figure reverts to the rule's waste
    // and the total returns to 7,000,000.
    r.toggle("/data/b");
    EXPECT_EQ(r.totalWasted(), wasted) << "b left: the badge's copy is kept";
    EXPECT_EQ(r.groupsLeftOnlyInTrash(), 0u);
}

// A copy the deletion refuses is never ticked, by a rule or by hand, and no figure counts it. In
// the Trash's own folders it is no copy kept while another can be; in a protected place it stays,
// so it is the copy kept and every other can go.
TEST(DuplicateResultsTest, ACopyTheDeletionRefusesIsNeitherTickedNorPromised) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}});
    const struct {
        const char* name;
        ListedDuplicateGroup::Refusal refusal; // of a, the oldest copy
        PathSet ticked;
        std::int64_t wasted;
        PathSet tickedWhole; // every copy the deletion takes ticked by hand
        SelectionRisk risk;
        std::size_t leftOnlyInTrash;
    } cases[] = {
        {"in the Trash",
         {"in the Trash", true},
         {"/data/c"},
         2'000'000,
         {"/data/b", "/data/c"},
         SelectionRisk::warning,
         1},
        {"protected",
         {"protected", false},
         {"/data/b", "/data/c"},
         4'000'000,
         {"/data/b", "/data/c"},
         SelectionRisk::positive,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicateResults r;
        const auto token = r.beginSearch();
        const auto groups =
            DuplicateResults::listed({found(root, {"a", "b", "c"}, 2'000'000)}, nullptr, [&c](const std::string& path) {
                return path == "/data/a" ? c.refusal : ListedDuplicateGroup::Refusal{};
            });
        ASSERT_TRUE(r.finishSearch(token, false, groups));
        EXPECT_EQ(r.groups()[0].refusals.at(0).reason, c.refusal.reason) << "the row says why";
        // In the Trash the refused oldest copy a does not count as kept, so the rule keeps b and
        // ticks only c; when a is protected it is the copy kept, and b and c are both ticked.
        EXPECT_EQ(r.selectedPaths(), c.ticked);
        // Waste follows the ticks: 2,000,000 when only c goes, 4,000,000 when b and c go.
        EXPECT_EQ(r.totalWasted(), c.wasted);
        EXPECT_EQ(r.selectedFileCount(), c.ticked.size());
        // canTick is false for a refused copy, whatever the strategy.
        EXPECT_FALSE(r.canTick("/data/a"));
        r.toggle("/data/a");
        EXPECT_EQ(r.selectedPaths(), c.ticked) << "a tick by hand does nothing";
        expectCountsAgree(r, "a refused copy clicked");
        r.selectNone();
        // Ticking b and c by hand: with a in the Trash no copy outside it remains, so risk warns
        // and one group counts as left only in the Trash; a protected a stays, so the risk stays
        // positive.
        for (const auto& path : c.tickedWhole) {
            r.toggle(path);
        }
        EXPECT_EQ(r.risk(), c.risk) << "whether a copy would stay";
        EXPECT_EQ(r.groupsLeftOnlyInTrash(), c.leftOnlyInTrash);
        EXPECT_EQ(r.totalWasted(), 4'000'000) << "what the copies ticked free";
        expectCountsAgree(r, "every copy the deletion takes ticked");
    }
}

// Another page deleted some of the files: they leave the groups, their ticks go, and a group left
// with one file goes.
TEST(DuplicateResultsTest, GroupsFollowTheTreeAfterADeletionElsewhere) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}, {"d", 3'000'000}, {"e", 3'000'000}});
    auto folder = FileNode::makeDirectory("sub");
    root->append(folder);
    // A file f is added under /data/sub, and the tree is finalized again after the extra appends.
    folder->append(FileNode::makeFile("f", 3'000'000, 3'000'000, at(1'700'000'000)));
    root->finalizeTree();
    DuplicateResults r;
    searched(r, {found(root, {"a", "b", "c"}, 2'000'000), found(root, {"d", "e"}, 3'000'000)});
    ASSERT_EQ(r.selectedPaths(), (PathSet{"/data/b", "/data/c", "/data/e"}));
    // removeFromParentAdjustingAncestors detaches c and e from the tree directly, as a deletion on
    // another page would; the results notice only when followTree runs.
    child(root, "c")->removeFromParentAdjustingAncestors();
    child(root, "e")->removeFromParentAdjustingAncestors();
    // followTree drops files no longer in the tree: the pair shrinks to d alone and goes, the
    // triple keeps a and b, and the ticks on c and e vanish.
    r.followTree();
    ASSERT_EQ(r.groups().size(), 1u);
    EXPECT_EQ(pathsOf(r.groups()[0]), (std::vector<std::string>{"/data/a", "/data/b"}));
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/b"}));
    expectCountsAgree(r, "after a deletion elsewhere");

    // A file inside a folder that was deleted has left the tree too.
    ListedDuplicateGroup nested;
    // The group is put together by hand with a nested path and handed straight to finishSearch.
    nested.group.files = {child(root, "d"), folder->children.front()};
    nested.paths = {"/data/d", "/data/sub/f"};
    DuplicateResults t;
    ASSERT_TRUE(t.finishSearch(t.beginSearch(), false, {nested}));
    // Removing the folder takes f with it, so the pair shrinks to d alone and the page shows
    // nothing found.
    folder->removeFromParentAdjustingAncestors();
    t.followTree();
    EXPECT_TRUE(t.groups().empty());
    EXPECT_EQ(t.content(true), Content::nothingFound);
}

TEST(DuplicateResultsTest, SelectedFilesAreTickedPathsHeldByAGroup) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}});
    DuplicateResults r;
    searched(r, {found(root, {"a", "b", "c"}, 2'000'000)});
    r.toggle("/elsewhere/x"); // a tick no group holds is ignored
    const auto files = r.selectedFiles();
    // Under oldest only b and c are ticked, and selectedFiles lists them in group order with their
    // nodes.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "/data/b");
    EXPECT_EQ(files[0].node, child(root, "b"));
    EXPECT_EQ(r.selectedBytes(), 4'000'000);

    // A path listed twice gives its later file.
    const auto other = FileNode::makeFile("b", 9, 9, std::nullopt);
    ListedDuplicateGroup twice;
    twice.group.files = {child(root, "a"), child(root, "b")};
    twice.paths = {"/data/a", "/data/b"};
    ListedDuplicateGroup again;
    again.group.files = {other, child(root, "c")};
    again.paths = {"/data/b", "/data/c"};
    DuplicateResults s;
    const auto t = s.beginSearch();
    ASSERT_TRUE(s.finishSearch(t, false, {twice, again}));
    // /data/b is listed in both groups; ticking it alone must give one selected file, and the node
    // comes from the later group.
    s.selectNone();
    s.toggle("/data/b");
    ASSERT_EQ(s.selectedFiles().size(), 1u);
    EXPECT_EQ(s.selectedFiles()[0].node, other);
    // Counts must stay in step for a path held by two groups, whether it is ticked alone, ticked
    // with a so the first group is whole, or unticked again.
    expectCountsAgree(s, "a path held twice");
    s.toggle("/data/a");
    expectCountsAgree(s, "a path held twice, its group whole");
    s.toggle("/data/b");
    expectCountsAgree(s, "a path held twice, unticked");
}

TEST(DuplicateResultsTest, DeletedPathsLeaveTheirGroups) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}, {"d", 3'000'000}, {"e", 3'000'000}});
    DuplicateResults r;
    // The pair is listed first here, so the triple sits at index 1 until removals shift it.
    searched(r, {found(root, {"d", "e"}, 3'000'000), found(root, {"a", "b", "c"}, 2'000'000)});
    const std::string threeId = r.groups()[1].group.id;
    // A group of three 2,000,000-byte copies wastes two of them, 4,000,000.
    ASSERT_EQ(r.groups()[1].group.wastedBytes(), 4'000'000);

    // As the state leaves them: detached, so each knows only its name by now.
    child(root, "b")->removeFromParentAdjustingAncestors();
    child(root, "e")->removeFromParentAdjustingAncestors();
    // removePaths takes the deleted paths out of their groups; the pair falls to one file and
    // goes, and b's tick goes with it.
    r.removePaths({"/data/b", "/data/e"});
    ASSERT_EQ(r.groups().size(), 1u) << "the group of two is gone";
    EXPECT_EQ(r.groups()[0].group.id, threeId);
    EXPECT_EQ(pathsOf(r.groups()[0]), (std::vector<std::string>{"/data/a", "/data/c"})) << "order kept";
    EXPECT_EQ(r.groups()[0].group.wastedBytes(), 2'000'000) << "bytes to free halved";
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/c"}));
    EXPECT_EQ(r.content(true), Content::groups);
    expectCountsAgree(r, "after a deletion");

    // A deleted name whose file another name of the tree still shows: that name stands in its
    // place, unticked, and what deleting it frees is read afresh.
    const auto twin = FileNode::makeFile("a2", 2'000'000, 2'000'000, at(1'600'000'000));
    root->append(twin);
    r.toggle("/data/a");
    r.removePaths({"/data/a"}, {{"/data/a", {twin, "/data/a2", std::nullopt, {}}}});
    ASSERT_EQ(r.groups().size(), 1u);
    EXPECT_EQ(pathsOf(r.groups()[0]), (std::vector<std::string>{"/data/a2", "/data/c"}));
    // freed holds, for each listed path, what deleting it would free; here both are the full size.
    EXPECT_EQ(r.groups()[0].freed, (std::vector<std::int64_t>{2'000'000, 2'000'000}));
    EXPECT_EQ(r.selectedPaths(), (PathSet{"/data/c"}));
    expectCountsAgree(r, "after a name stood in");

    // Removing c leaves one file, so the last group goes and nothing is found.
    r.removePaths({"/data/c"});
    EXPECT_TRUE(r.groups().empty());
    EXPECT_TRUE(r.selectedPaths().empty());
    EXPECT_EQ(r.content(true), Content::nothingFound);

    // A deletion that ends after the tree was replaced leaves the new tree's intro alone.
    r.treeReplaced();
    r.removePaths({"/data/a"});
    EXPECT_EQ(r.content(true), Content::intro);
}

// A name standing in for a deleted one is the same file, whose change time the deletion itself
// moved (one link fewer): the group goes on checking it against what was found, with the change
// time read after the deletion. A name that is otherwise not the file found keeps the old stamp,
// and so stops its group later.
TEST(DuplicateResultsTest, ANameStandingInTakesOnlyTheChangeTimeOfNow) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"a2", 2'000'000}});
    const FileStamp a{{7, 1}, 2'000'000, 1'000, 5'000};
    const FileStamp b{{7, 2}, 2'000'000, 1'000, 5'000};
    // laterChanged moves only the change time; laterModified moves both the change and the
    // modification times.
    const auto laterChanged = [&] {
        FileStamp now = a;
        now.changed += 7;
        return now;
    };
    const auto laterModified = [&] {
        FileStamp now = laterChanged();
        now.modified += 7;
        return now;
    };
    for (const auto& [now, kept] : {std::pair{laterChanged(), laterChanged()}, std::pair{laterModified(), a}}) {
        DuplicateResults r;
        DuplicateGroup group = found(root, {"a", "b"}, 2'000'000);
        group.found = {a, b};
        searched(r, {group});
        r.removePaths({"/data/a"}, {{"/data/a", {child(root, "a2"), "/data/a2", now, {}}}});
        ASSERT_EQ(r.groups().size(), 1u);
        EXPECT_EQ(pathsOf(r.groups()[0]), (std::vector<std::string>{"/data/a2", "/data/b"}));
        EXPECT_EQ(r.groups()[0].group.found, (std::vector<FileStamp>{kept, b}));
    }
}

// A deletion takes a group's ticked copies only while one of the copies it keeps, and every
// ticked copy, is still the file the search found.
TEST(DuplicateResultsTest, ADeletionTakesOnlyGroupsWhoseCopiesAreAsFound) {
    using Refusal = DuplicatePlanCheck::Refusal;
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}, {"d", 3'000'000}, {"e", 3'000'000}});
    // Each file's stamp takes the first character of its name as inode, so a gets 97, and the
    // reader below finds it again from the last character of the path.
    const auto stamp = [](std::uint64_t inode) {
        return FileStamp{{7, inode}, 1000, 1'600'000'000'000'000'000, 1'600'000'000'000'000'000};
    };
    // Builds a name's stamp as found, then applies one change to it.
    const auto with = [&](char name, const std::function<void(FileStamp&)>& change) {
        FileStamp changed = stamp(static_cast<std::uint64_t>(name));
        change(changed);
        return changed;
    };
    // Attaches a stamp as found to each file, in group order.
    const auto stamped = [&](std::initializer_list<const char*> names, std::int64_t size) {
        DuplicateGroup g = found(root, names, size);
        for (const char* name : names) {
            g.found.push_back(stamp(static_cast<std::uint64_t>(name[0])));
        }
        return g;
    };
    struct Now {
        const char* path;
        bool exists;
        std::optional<FileStamp> stamp;
    };
    struct Case {
        const char* name;
        bool unstamped;                // the three-copy group was put together without stamps
        PathSet ticked;                // of a, b, c; e is ticked too
        std::vector<Now> changed;      // how paths differ from what was found
        std::vector<std::string> goes; // in group order
        std::vector<std::pair<std::string, Refusal>> refused;
    };
    const Case cases[] = {
        {"as found", false, {"/data/b", "/data/c"}, {}, {"/data/e", "/data/b", "/data/c"}, {}},
        {"one of two kept copies gone, the other as found",
         false,
         {"/data/c"},
         {{"/data/a", false, std::nullopt}},
         {"/data/e", "/data/c"},
         {}},
        {"every kept copy gone",
         false,
         {"/data/c"},
         {{"/data/a", false, std::nullopt}, {"/data/b", false, std::nullopt}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyGone}}},
        {"one kept copy gone, the other a link",
         false,
         {"/data/c"},
         {{"/data/a", false, std::nullopt}, {"/data/b", true, std::nullopt}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyChanged}}},
        {"a ticked copy now another file",
         false,
         {"/data/b", "/data/c"},
         {{"/data/c", true, stamp(1)}},
         {"/data/e"},
         {{"/data/b", Refusal::copyChanged}, {"/data/c", Refusal::copyChanged}}},
        {"every copy ticked: no copy is kept, each must be as found",
         false,
         {"/data/a", "/data/b", "/data/c"},
         {},
         {"/data/e", "/data/a", "/data/b", "/data/c"},
         {}},
        // Each part of the stamp on its own: a kept copy that differs in any one of them is another
        // file, or the file rewritten (a rewrite that puts length and modification time back still
        // moves the change time).
        {"the kept copies now on another device",
         false,
         {"/data/c"},
         {{"/data/a", true, with('a', [](FileStamp& s) { ++s.identity.device; })},
          {"/data/b", true, with('b', [](FileStamp& s) { ++s.identity.device; })}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyChanged}}},
        {"the kept copies now other inodes",
         false,
         {"/data/c"},
         {{"/data/a", true, with('a', [](FileStamp& s) { s.identity.inode += 100; })},
          {"/data/b", true, with('b', [](FileStamp& s) { s.identity.inode += 100; })}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyChanged}}},
        {"the kept copies now of another length",
         false,
         {"/data/c"},
         {{"/data/a", true, with('a', [](FileStamp& s) { ++s.length; })},
          {"/data/b", true, with('b', [](FileStamp& s) { ++s.length; })}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyChanged}}},
        {"the kept copies modified later",
         false,
         {"/data/c"},
         {{"/data/a", true, with('a', [](FileStamp& s) { ++s.modified; })},
          {"/data/b", true, with('b', [](FileStamp& s) { ++s.modified; })}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyChanged}}},
        {"the kept copies rewritten with length and modification time kept",
         false,
         {"/data/c"},
         {{"/data/a", true, with('a', [](FileStamp& s) { ++s.changed; })},
          {"/data/b", true, with('b', [](FileStamp& s) { ++s.changed; })}},
         {"/data/e"},
         {{"/data/c", Refusal::keptCopyChanged}}},
        {"a ticked copy rewritten with length and modification time kept",
         false,
         {"/data/b", "/data/c"},
         {{"/data/c", true, with('c', [](FileStamp& s) { ++s.changed; })}},
         {"/data/e"},
         {{"/data/b", Refusal::copyChanged}, {"/data/c", Refusal::copyChanged}}},
        {"a group without stamps cannot be checked",
         true,
         {"/data/b", "/data/c"},
         {},
         {"/data/e"},
         {{"/data/b", Refusal::keptCopyChanged}, {"/data/c", Refusal::keptCopyChanged}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DuplicateResults r;
        // Under oldest a and d are kept; the pair is listed first, so e, always ticked, leads the
        // plan order.
        searched(r, {stamped({"d", "e"}, 3'000'000),
                     c.unstamped ? found(root, {"a", "b", "c"}, 2'000'000) : stamped({"a", "b", "c"}, 2'000'000)});
        // The ticks are cleared and set by hand, so each case chooses which of a, b and c go.
        r.selectNone();
        for (const auto& path : c.ticked) {
            r.toggle(path);
        }
        r.toggle("/data/e");
        // planDeletion gathers each group's copies with their ticks, and check reads each path's
        // current stamp through the lambda.
        const auto plan = r.planDeletion();
        const auto refusals = DuplicatePlanCheck::check(
                                  plan,
                                  [&](const std::string& path, bool* exists) -> std::optional<FileStamp> {
                                      // A listed change is reported as it stands, including exists
                                      // false with no stamp for a deleted path; any other path
                                      // exists with its stamp as found.
                                      for (const Now& now : c.changed) {
                                          if (path == now.path) {
                                              *exists = now.exists;
                                              return now.stamp;
                                          }
                                      }
                                      *exists = true;
                                      return stamp(static_cast<std::uint64_t>(path.back()));
                                  },
                                  nullptr)
                                  .refused;
        std::vector<std::pair<std::string, Refusal>> refused;
        for (const auto& file : refusals) {
            refused.emplace_back(file.path, file.reason);
        }
        EXPECT_EQ(refused, c.refused);
        std::vector<std::string> goes;
        // A copy goes when it is ticked and not refused; goes keeps the plan's order, which
        // follows group order.
        for (const auto& copy : plan.copies) {
            const std::string path = copy.node->path();
            if (copy.ticked &&
                std::none_of(refusals.begin(), refusals.end(), [&](const auto& no) { return no.path == path; })) {
                goes.push_back(path);
            }
        }
        EXPECT_EQ(goes, c.goes);
    }
}

TEST(DuplicateResultsTest, ListingSkipsFilesThatLeftTheTree) {
    const auto root = tree({{"a", 2'000'000}, {"b", 2'000'000}, {"c", 2'000'000}, {"d", 3'000'000}, {"e", 3'000'000}});
    std::vector<DuplicateGroup> groups{found(root, {"a", "b", "c"}, 2'000'000), found(root, {"d", "e"}, 3'000'000)};
    child(root, "b")->removeFromParentAdjustingAncestors();
    child(root, "e")->removeFromParentAdjustingAncestors();
    DuplicateFinder::TreeGuard guard;
    // With a guard, listed drops files that left the tree: b from the triple and e from the pair,
    // which then has one file.
    const auto listed = DuplicateResults::listed(std::move(groups), &guard);
    ASSERT_EQ(listed.size(), 1u) << "the group left with one file is dropped";
    EXPECT_EQ(listed[0].paths, (std::vector<std::string>{"/data/a", "/data/c"}));
    EXPECT_EQ(listed[0].group.files.size(), 2u);
}

} // namespace
