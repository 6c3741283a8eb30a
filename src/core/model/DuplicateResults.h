#pragma once

#include "engine/DuplicateFinder.h"
#include "model/DuplicateKeepRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qnt {

// What the duplicates page keeps of its own search: the minimum size, the search's lifecycle under
// a generation counter, the groups found, the ticked paths and the keep rule. It never touches the
// disk (the page hands in what it reads) and only reads the tree, to learn what deleting each
// file frees; the page runs the finder and hands results in with the token of their search.
// Main thread only (the thread that changes the tree), but for listed(), which the search's thread
// runs with the page's judge of where files lie.
class DuplicateResults {
public:
    // What the page's content area shows.
    enum class Content { noTree, searching, intro, nothingFound, groups };

    // The minimum-size choices, in decimal megabytes.
    static constexpr std::array<double, 4> sizeChoices{1, 10, 50, 100};

    [[nodiscard]] Content content(bool hasTree) const;

    // What a deletion would say of the file at a path where it lies (no reason: it takes the file):
    // one judge for the whole list, called on the thread that lists.
    using PlaceRefusal = std::function<ListedDuplicateGroup::Refusal(const std::string& path)>;

    // The finder's groups with the full path of each file, read while holding the tree's guard
    // shared (null: nothing can change the tree). A file that left the tree since the search
    // looked (a deletion elsewhere) is left out, and so is a group that keeps fewer than two.
    // Each file a deletion would refuse (refusal; none: no file) is marked so, with the reason; this
    // part reads where the files lie, so it runs beside the search, not on the main thread.
    [[nodiscard]] static std::vector<ListedDuplicateGroup>
    listed(std::vector<DuplicateGroup> groups, DuplicateFinder::TreeGuard* guard, const PlaceRefusal& refusal = {});

    [[nodiscard]] double minSizeMB() const { return m_minSizeMB; }
    void setMinSizeMB(double megabytes) { m_minSizeMB = megabytes; }
    // minSizeMB × 1,000,000 truncated (1 MB is a million bytes).
    [[nodiscard]] std::int64_t minimumBytes() const;

    // Search lifecycle.
    // Starts a search: the next generation, returned as the search's token; running, nothing
    // found yet, no groups, no ticks, progress from the start.
    std::int64_t beginSearch();
    // Keeps a progress report while its search is the latest one and still running; false when
    // the report is dropped.
    bool applyProgress(std::int64_t token, const DuplicateProgress& progress);
    // The end of the search with this token; false (nothing changes) when a newer search started
    // or the tree changed since. A cancelled search ends with no groups, whatever it found;
    // otherwise the groups are shown in their order with every copy but the kept one ticked.
    bool finishSearch(std::int64_t token, bool cancelled, std::vector<ListedDuplicateGroup> groups);
    // The tree was replaced or cleared: the groups and ticks go, the page offers a new search,
    // and the generation moves on so that a search still running can never show its groups (of
    // the old tree) against the new one. Its token is the caller's to cancel.
    void treeReplaced();
    [[nodiscard]] bool isSearching() const { return m_searching; }
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    [[nodiscard]] std::int64_t generation() const { return m_generation; }
    [[nodiscard]] const DuplicateProgress& progress() const { return m_progress; }

    // Groups and ticks.
    [[nodiscard]] const std::vector<ListedDuplicateGroup>& groups() const { return m_groups; }
    [[nodiscard]] const PathSet& selectedPaths() const { return m_selected; }
    [[nodiscard]] KeepStrategy keepStrategy() const { return m_strategy; }
    // The rule menu: the rule becomes current; every rule but manual ticks by itself at once.
    void chooseStrategy(KeepStrategy strategy);
    // "全选副本": the current rule's ticks (manual's too: all but the first file of each group).
    void selectAllCopies();
    void selectNone();
    // Ticks the path, or unticks it when ticked; a file the deletion would refuse is never ticked.
    void toggle(const std::string& path);
    // Whether a group holds the path and no group marks it as a file the deletion would refuse.
    [[nodiscard]] bool canTick(const std::string& path) const;
    [[nodiscard]] bool isTicked(const std::string& path) const { return m_selected.contains(path); }

    // The ticked files: each ticked path held by a group, with its node, what deleting it frees,
    // the file as the search found it and whether the deletion would refuse it (a path held twice
    // gives the later file). In group order.
    struct SelectedFile {
        FileNode::Ptr node;
        std::string path;
        std::int64_t freed = 0;
        std::optional<FileStamp> found; // none in a group put together without stamps
        bool refused = false;
    };
    [[nodiscard]] std::vector<SelectedFile> selectedFiles() const;
    // What a confirmation promises, kept up to date tick by tick: the number of selectedFiles()
    // the deletion would not refuse, and what deleting them frees (the footer's figures too).
    [[nodiscard]] std::size_t selectedFileCount() const { return m_selectedFileCount; }
    [[nodiscard]] std::int64_t selectedBytes() const { return m_selectedBytes; }
    // What moving them to the Trash frees once it is emptied (a name of one already in the Trash
    // goes with it): the Trash confirmation's figure.
    [[nodiscard]] std::int64_t selectedTrashBytes() const { return m_selectedTrashBytes; }
    // The summary's figure to free: the sum of the cards' figures, DuplicateKeepRules::wastedBytes
    // of every group under the current rule and ticks (a group's badge, else its rule, names the
    // copy kept).
    [[nodiscard]] std::int64_t totalWasted() const { return m_totalWasted; }
    // The trash button's tint (duplicateSelectionRisk), kept up to date tick by tick.
    [[nodiscard]] SelectionRisk risk() const {
        return m_wholeGroups > 0 ? SelectionRisk::warning : SelectionRisk::positive;
    }

    // How many groups a move of the ticked copies to the Trash leaves without a copy outside it
    // (DuplicateKeepRules::keepsNoCopyOutsideTrash): what the confirmation warns of.
    [[nodiscard]] std::size_t groupsLeftOnlyInTrash() const;

    // What a deletion of the ticked copies is handed, taken from the groups without touching the
    // disk or building a path: every copy of each group with a ticked one, group by group, with
    // its node, its state when the search found it and whether it is ticked. What must still hold
    // before the ticked copies go is checked where they are deleted (DuplicatePlanCheck), as that
    // reads the disk.
    struct PlannedCopy {
        FileNode::Ptr node;
        std::optional<FileStamp> found; // none in a group put together without stamps
        bool ticked = false;
        bool startsGroup = false; // the first copy of its group
    };
    struct DeletionPlan {
        std::vector<PlannedCopy> copies;
    };
    [[nodiscard]] DeletionPlan planDeletion() const;

    // After a deletion, the paths it deleted: they leave their groups (which keep their identity,
    // size and order), groups left with fewer than two files go, and the paths are unticked. A
    // deleted path whose file is still shown by another of its names (successors, by deleted
    // path) is not left out: that name takes its place in the group, unticked. When that empties
    // a list that had groups, the page says that no duplicates are left. The name keeps the stamp
    // the deleted one was found with, but for its change time, which the deletion itself moved
    // (a link fewer): that is taken from now, the name as read after the deletion, when it is
    // otherwise the file found.
    struct Successor {
        FileNode::Ptr node;
        std::string path;
        std::optional<FileStamp> now;
        ListedDuplicateGroup::Refusal refusal;
    };
    void removePaths(const PathSet& deleted, const std::unordered_map<std::string, Successor>& successors = {});
    // The tree changed in place (a deletion, from any page): the files no longer in it leave their
    // groups and ticks as in removePaths, and what deleting each file frees is read again.
    void followTree();

private:
    // Where each path stands, for the tick-by-tick bookkeeping: every change of the groups builds
    // it again (its keys view the groups' paths) and measures what each file frees, every change
    // of many ticks counts again.
    struct Location {
        std::uint32_t group;
        std::uint32_t file;
    };
    void reindex();
    void recount();
    // The part of listed() that reads the tree.
    [[nodiscard]] static std::vector<ListedDuplicateGroup> listedInTree(std::vector<DuplicateGroup> groups,
                                                                        DuplicateFinder::TreeGuard* guard);
    // Keeps of each group the files for which keep(path, node, refused) holds, with what it puts
    // in their place; groups left with fewer than two go.
    void thin(const std::function<bool(std::string& path, FileNode::Ptr& node, std::optional<FileStamp>& stamp,
                                       ListedDuplicateGroup::Refusal& refusal)>& keep);
    // After thin() and the unticking: the groups are measured and counted again, and a list that
    // had groups and has none says that no duplicates are left.
    void regrouped(bool hadGroups);
    // Adds (+1) or takes away (-1) one path's share of the ticked counts.
    void count(std::string_view path, int direction);

    double m_minSizeMB = 10;
    std::vector<ListedDuplicateGroup> m_groups;
    PathSet m_selected;
    bool m_searching = false;
    DuplicateProgress m_progress;
    std::int64_t m_generation = 0;
    bool m_hasScanned = false;
    KeepStrategy m_strategy = KeepStrategy::oldest;

    std::unordered_multimap<std::string_view, Location> m_where;
    // Per group: the files a deletion would take (those it does not refuse; one more where a copy
    // stays in place, so that it is never whole), and how many of them are ticked.
    std::vector<std::uint32_t> m_takenInGroup;
    std::vector<std::uint32_t> m_tickedInGroup;
    // Per group: its card's figure to free.
    std::vector<std::int64_t> m_wastedInGroup;
    std::size_t m_wholeGroups = 0;
    std::size_t m_selectedFileCount = 0;
    std::int64_t m_selectedBytes = 0;
    std::int64_t m_selectedTrashBytes = 0;
    std::int64_t m_totalWasted = 0;
};

} // namespace qnt
