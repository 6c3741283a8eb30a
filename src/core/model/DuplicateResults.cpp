/*
 * Holds the duplicates page's state: the listed groups, the ticked paths and the figures derived
 * from them. Each search is identified by a generation token that beginSearch returns;
 * applyProgress and finishSearch ignore stale tokens, and treeReplaced also advances the token.
 * Every change to the groups ends in reindex, which rebuilds the path index and per-group counts,
 * drops ticks that no group holds, and recounts. A single tick change updates the figures through
 * count and wastedBytes. Deletions and tree changes shrink the groups through thin and then call
 * regrouped.
 */
#include "model/DuplicateResults.h"

#include "platform/PathUtils.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qnt {

// The checks go from most to least overriding: no tree, then a running search, then never scanned.
DuplicateResults::Content DuplicateResults::content(bool hasTree) const {
    if (!hasTree) {
        return Content::noTree;
    }
    if (m_searching) {
        return Content::searching;
    }
    if (!m_hasScanned) {
        return Content::intro;
    }
    return m_groups.empty() ? Content::nothingFound : Content::groups;
}

std::vector<ListedDuplicateGroup> DuplicateResults::listed(std::vector<DuplicateGroup> groups,
                                                           DuplicateFinder::TreeGuard* guard,
                                                           const PlaceRefusal& refusal) {
    std::vector<ListedDuplicateGroup> out = listedInTree(std::move(groups), guard);
    // Without a refusal callback, every group keeps an empty refusals vector, which means none of
    // its files is refused.
    if (!refusal) {
        return out;
    }
    // Outside the guard: where a file lies is read from the disk, and a deletion must not wait.
    for (auto& entry : out) {
        for (std::size_t i = 0; i < entry.paths.size(); ++i) {
            if (ListedDuplicateGroup::Refusal refused = refusal(entry.paths[i]); !refused.reason.empty()) {
                // Sized only once the first refusal is found, so a group with no refusals keeps
                // the empty vector.
                entry.refusals.resize(entry.paths.size());
                entry.refusals[i] = std::move(refused);
            }
        }
    }
    return out;
}

std::vector<ListedDuplicateGroup> DuplicateResults::listedInTree(std::vector<DuplicateGroup> groups,
                                                                 DuplicateFinder::TreeGuard* guard) {
    std::shared_lock<DuplicateFinder::TreeGuard> lock;
    if (guard != nullptr) {
        lock = std::shared_lock<DuplicateFinder::TreeGuard>(*guard);
    }
    std::vector<ListedDuplicateGroup> out;
    out.reserve(groups.size());
    for (auto& group : groups) {
        ListedDuplicateGroup entry;
        entry.group.id = std::move(group.id);
        entry.group.size = group.size;
        // Stamps are carried over only when there is one per file. Otherwise found stays empty,
        // because a partial list could not be matched to the files.
        const bool stamped = group.found.size() == group.files.size();
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            std::string path = group.files[i] ? group.files[i]->path() : std::string();
            // A null node gives an empty path. That path, and the path of a detached node, is not
            // absolute, so the file is dropped.
            if (PathUtils::isAbsolute(path)) {
                entry.group.files.push_back(std::move(group.files[i]));
                entry.paths.push_back(std::move(path));
                if (stamped) {
                    entry.group.found.push_back(group.found[i]);
                }
            }
        }
        // One copy alone is not a duplicate group.
        if (entry.group.files.size() >= 2) {
            out.push_back(std::move(entry));
        }
    }
    return out;
}

std::int64_t DuplicateResults::minimumBytes() const {
    // Decimal megabytes, truncated toward zero: 1.5 gives 1,500,000 bytes.
    return static_cast<std::int64_t>(m_minSizeMB * 1'000'000);
}

std::int64_t DuplicateResults::beginSearch() {
    // After this, progress and results from any earlier search carry a stale token.
    ++m_generation;
    m_searching = true;
    m_hasScanned = false;
    m_groups.clear();
    m_selected.clear();
    reindex();
    m_progress = DuplicateProgress{};
    return m_generation;
}

bool DuplicateResults::applyProgress(std::int64_t token, const DuplicateProgress& progress) {
    // Progress is also ignored once this search has finished.
    if (token != m_generation || !m_searching) {
        return false;
    }
    m_progress = progress;
    return true;
}

bool DuplicateResults::finishSearch(std::int64_t token, bool cancelled, std::vector<ListedDuplicateGroup> groups) {
    if (token != m_generation) {
        return false;
    }
    m_searching = false;
    m_hasScanned = true;
    // A cancelled search still counts as scanned, but with nothing found.
    if (cancelled) {
        m_groups.clear();
        m_selected.clear();
    } else {
        m_groups = std::move(groups);
        m_selected = DuplicateKeepRules::selection(m_groups, m_strategy);
    }
    reindex();
    return true;
}

void DuplicateResults::treeReplaced() {
    ++m_generation;
    m_searching = false;
    m_hasScanned = false;
    m_groups.clear();
    m_selected.clear();
    reindex();
}

void DuplicateResults::chooseStrategy(KeepStrategy strategy) {
    m_strategy = strategy;
    // Manual keeps the current ticks. The figures are still recounted, because wastedBytes uses
    // the strategy to choose the kept copy.
    if (strategy != KeepStrategy::manual) {
        m_selected = DuplicateKeepRules::selection(m_groups, strategy);
    }
    recount();
}

void DuplicateResults::selectAllCopies() {
    m_selected = DuplicateKeepRules::selection(m_groups, m_strategy);
    recount();
}

void DuplicateResults::selectNone() {
    m_selected.clear();
    recount();
}

bool DuplicateResults::canTick(const std::string& path) const {
    const auto [first, last] = m_where.equal_range(path);
    // A path can sit in several groups, and being refused in any of them blocks the tick. A path
    // that no group holds cannot be ticked.
    return first != last && std::none_of(first, last, [this](const auto& at) {
               return m_groups[at.second.group].isRefused(at.second.file);
           });
}

void DuplicateResults::toggle(const std::string& path) {
    // Unticking is always allowed, even for a path that cannot be ticked again.
    if (m_selected.erase(path)) {
        count(path, -1);
    } else if (canTick(path)) {
        m_selected.insert(path);
        count(path, +1);
    } else {
        return;
    }
    // The badge of each group holding the path may have moved, and the figure to free with it.
    const auto [first, last] = m_where.equal_range(path);
    // Only the groups that hold the path are recomputed, and the total is adjusted by each group's
    // difference.
    for (auto it = first; it != last; ++it) {
        const std::uint32_t g = it->second.group;
        m_totalWasted -= m_wastedInGroup[g];
        m_wastedInGroup[g] = DuplicateKeepRules::wastedBytes(m_groups[g], m_strategy, m_selected);
        m_totalWasted += m_wastedInGroup[g];
    }
}

void DuplicateResults::reindex() {
    m_where.clear();
    m_where.reserve(m_groups.size() * 2);
    m_takenInGroup.assign(m_groups.size(), 0);
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        auto& listed = m_groups[g];
        // Refreshes freed and freedByTrash from the tree before count reads them.
        listed.measure();
        for (std::size_t i = 0; i < listed.paths.size(); ++i) {
            m_takenInGroup[g] += listed.isRefused(i) ? 0 : 1;
        }
        // A copy that stays keeps the group from ever being ticked whole.
        m_takenInGroup[g] += listed.holdsCopyThatStays() ? 1 : 0;
        // A path held by two groups gets two entries, one per group.
        for (std::size_t i = 0; i < listed.paths.size() && i < listed.group.files.size(); ++i) {
            m_where.emplace(listed.paths[i], Location{static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(i)});
        }
    }
    // A tick whose group went (a deletion left it one copy) would count in no figure, yet in the
    // number ticked.
    std::erase_if(m_selected, [this](const std::string& path) { return !m_where.contains(path); });
    recount();
}

void DuplicateResults::recount() {
    // Every count is zeroed and then rebuilt by replaying each tick through count.
    m_tickedInGroup.assign(m_groups.size(), 0);
    m_wholeGroups = 0;
    m_selectedFileCount = 0;
    m_selectedBytes = 0;
    m_selectedTrashBytes = 0;
    for (const auto& path : m_selected) {
        count(path, +1);
    }
    m_totalWasted = 0;
    m_wastedInGroup.resize(m_groups.size());
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        m_wastedInGroup[g] = DuplicateKeepRules::wastedBytes(m_groups[g], m_strategy, m_selected);
        m_totalWasted += m_wastedInGroup[g];
    }
}

void DuplicateResults::count(std::string_view path, int direction) {
    const auto [first, last] = m_where.equal_range(path);
    if (first == last) {
        return; // a tick no group holds
    }
    const Location* later = nullptr;
    for (auto it = first; it != last; ++it) {
        const Location& at = it->second;
        // A group is whole when every file a deletion would take from it is ticked.
        if (!m_groups[at.group].isRefused(at.file)) {
            const auto taken = static_cast<std::int64_t>(m_takenInGroup[at.group]);
            auto ticked = static_cast<std::int64_t>(m_tickedInGroup[at.group]);
            const bool wasWhole = ticked == taken;
            ticked += direction;
            m_tickedInGroup[at.group] = static_cast<std::uint32_t>(ticked);
            const bool isWhole = ticked == taken;
            // Example: taken 2, ticked going from 1 to 2 makes wasWhole false and isWhole true, so
            // m_wholeGroups rises by one. Unticking reverses it.
            m_wholeGroups = m_wholeGroups + (isWhole ? 1 : 0) - (wasWhole ? 1 : 0);
        }
        // Chooses the location with the highest group index and, within that group, the highest
        // file index.
        if (!later || at.group > later->group || (at.group == later->group && at.file > later->file)) {
            later = &at;
        }
    }
    // A path held twice counts once, with the later file's figures (as selectedFiles() gives it).
    const ListedDuplicateGroup& group = m_groups[later->group];
    // If the chosen location is refused, the path adds nothing to the ticked count or bytes,
    // though its group counts above still changed.
    if (group.isRefused(later->file)) {
        return;
    }
    m_selectedFileCount = m_selectedFileCount + (direction > 0 ? 1 : 0) - (direction < 0 ? 1 : 0);
    // direction is +1 or -1, so unticking subtracts exactly what ticking added, as long as measure
    // has not run in between.
    m_selectedBytes += direction * group.freed[later->file];
    m_selectedTrashBytes += direction * group.freedByTrash[later->file];
}

std::size_t DuplicateResults::groupsLeftOnlyInTrash() const {
    // Only a group whose every copy the deletion takes is ticked can be one: most confirmations
    // look at no group.
    if (m_wholeGroups == 0) {
        return 0;
    }
    return static_cast<std::size_t>(std::count_if(m_groups.begin(), m_groups.end(), [this](const auto& group) {
        return DuplicateKeepRules::keepsNoCopyOutsideTrash(group, m_selected);
    }));
}

std::vector<DuplicateResults::SelectedFile> DuplicateResults::selectedFiles() const {
    std::vector<SelectedFile> files;
    if (m_selected.empty()) {
        return files;
    }
    // Maps each path to its entry in files. A later group overwrites the entry, which matches the
    // location that count uses.
    std::unordered_map<std::string_view, std::size_t> at;
    for (const auto& group : m_groups) {
        for (std::size_t i = 0; i < group.paths.size() && i < group.group.files.size(); ++i) {
            const std::string& path = group.paths[i];
            if (!m_selected.contains(path)) {
                continue;
            }
            // Both guards cover groups whose freed or found lists are shorter than their files.
            const std::int64_t freed = i < group.freed.size() ? group.freed[i] : 0;
            const std::optional<FileStamp> stamp =
                i < group.group.found.size() ? std::optional<FileStamp>(group.group.found[i]) : std::nullopt;
            if (auto found = at.find(path); found != at.end()) {
                files[found->second] = {group.group.files[i], path, freed, stamp, group.isRefused(i)};
                continue;
            }
            at.emplace(path, files.size());
            files.push_back({group.group.files[i], path, freed, stamp, group.isRefused(i)});
        }
    }
    return files;
}

DuplicateResults::DeletionPlan DuplicateResults::planDeletion() const {
    DeletionPlan plan;
    std::size_t copies = 0;
    for (const auto& listed : m_groups) {
        copies += listed.paths.size();
    }
    plan.copies.reserve(copies);
    for (const auto& listed : m_groups) {
        const std::size_t first = plan.copies.size();
        bool anyTicked = false;
        const auto& found = listed.group.found;
        for (std::size_t i = 0; i < listed.paths.size() && i < listed.group.files.size(); ++i) {
            const bool ticked = m_selected.contains(listed.paths[i]);
            anyTicked = anyTicked || ticked;
            // The startsGroup argument is evaluated before the push, so it is true only for each
            // group's first copy. DuplicatePlanCheck::check relies on this to split the plan into
            // groups.
            plan.copies.push_back({listed.group.files[i],
                                   i < found.size() ? std::optional<FileStamp>(found[i]) : std::nullopt, ticked,
                                   plan.copies.size() == first});
        }
        if (!anyTicked) {
            // A group with nothing ticked is removed from the plan entirely.
            plan.copies.resize(first);
        }
    }
    return plan;
}

void DuplicateResults::removePaths(const PathSet& deleted,
                                   const std::unordered_map<std::string, Successor>& successors) {
    const bool hadGroups = !m_groups.empty();
    thin([&](std::string& path, FileNode::Ptr& node, std::optional<FileStamp>& stamp,
             ListedDuplicateGroup::Refusal& refusal) {
        if (!deleted.contains(path)) {
            return true;
        }
        const auto successor = successors.find(path);
        // A deleted path with no successor node leaves its group.
        if (successor == successors.end() || !successor->second.node) {
            return false;
        }
        // Another name of the same file: same device, inode, length and date as found.
        node = successor->second.node;
        path = successor->second.path;
        refusal = successor->second.refusal;
        const std::optional<FileStamp>& now = successor->second.now;
        // The found stamp moves to the new name only when identity, length and modification time
        // all match. Otherwise the old stamp stays, so a later plan check will not match the
        // successor.
        if (stamp && now && now->identity == stamp->identity && now->length == stamp->length &&
            now->modified == stamp->modified) {
            stamp = now;
        }
        return true;
    });
    // Ticks of deleted paths are cleared here, while ticks whose group is gone are cleared by
    // reindex.
    for (const auto& path : deleted) {
        m_selected.erase(path);
    }
    regrouped(hadGroups);
}

void DuplicateResults::followTree() {
    const bool hadGroups = !m_groups.empty();
    PathSet gone;
    // The stamp and refusal are left untouched; only the node's current path decides whether the
    // file stays.
    thin([&](std::string& path, FileNode::Ptr& node, std::optional<FileStamp>&, ListedDuplicateGroup::Refusal&) {
        // A file detached from the tree, or inside a folder that was, no longer has a full path.
        if (node && PathUtils::isAbsolute(node->path())) {
            return true;
        }
        gone.insert(path);
        return false;
    });
    for (const auto& path : gone) {
        m_selected.erase(path);
    }
    regrouped(hadGroups);
}

void DuplicateResults::thin(
    const std::function<bool(std::string& path, FileNode::Ptr& node, std::optional<FileStamp>& stamp,
                             ListedDuplicateGroup::Refusal& refusal)>& keep) {
    std::vector<ListedDuplicateGroup> kept;
    kept.reserve(m_groups.size());
    for (auto& listed : m_groups) {
        ListedDuplicateGroup remaining;
        remaining.group.id = std::move(listed.group.id);
        remaining.group.size = listed.group.size;
        // Whether every file had a stamp is read before the move. Since keep can never create a
        // stamp, found stays either one per file or empty.
        const bool stamped = listed.group.found.size() == listed.group.files.size();
        for (std::size_t i = 0; i < listed.paths.size() && i < listed.group.files.size(); ++i) {
            FileNode::Ptr node = std::move(listed.group.files[i]);
            std::string path = std::move(listed.paths[i]);
            std::optional<FileStamp> stamp = stamped ? std::optional<FileStamp>(listed.group.found[i]) : std::nullopt;
            ListedDuplicateGroup::Refusal refusal =
                i < listed.refusals.size() ? std::move(listed.refusals[i]) : ListedDuplicateGroup::Refusal{};
            if (!keep(path, node, stamp, refusal)) {
                continue;
            }
            remaining.group.files.push_back(std::move(node));
            remaining.paths.push_back(std::move(path));
            // Always pushed, so after thinning refusals has one entry per file, even when every
            // reason is empty.
            remaining.refusals.push_back(std::move(refusal));
            if (stamp) {
                remaining.group.found.push_back(*stamp);
            }
        }
        // Groups left with fewer than two copies are dropped, and their ticks go at the next
        // reindex.
        if (remaining.group.files.size() >= 2) {
            kept.push_back(std::move(remaining));
        }
    }
    m_groups = std::move(kept);
}

void DuplicateResults::regrouped(bool hadGroups) {
    // Rebuilds the index and figures for the thinned groups before the state is adjusted.
    reindex();
    // A deletion that ends after the tree was replaced finds no groups: the page stays where the
    // new tree put it rather than claiming that a search found nothing.
    if (hadGroups && m_groups.empty()) {
        m_hasScanned = true;
    }
}

} // namespace qnt
