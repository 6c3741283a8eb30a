#pragma once

#include "model/LargeFileList.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qnt {

// What the large-files page shows of its collected files: the search text, the order and the
// ticks, and the two lists they give, the listed files and the ticked ones among them. The lists
// are derived again whenever an input changes, never patched. Ticks are full paths, so they
// outlive a new collection and come back as soon as a file with that path is listed again. A file
// the deletion would refuse is never ticked, by hand or by select-all. Main thread only.
class LargeFilesListing {
public:
    using SortMode = LargeFileList::SortMode;
    // The ticked paths. Select All ticks a hundred thousand at once, so a tick is no copy of its
    // path but a view of it where the listing holds it anyway: in the collection shown, or, for a
    // path no collection lists any more, in a copy of the listing's own; and the set's nodes come
    // from a pool of the listing's own, not one allocation each.
    using PathSet = std::pmr::unordered_set<std::string_view>;

    LargeFilesListing();
    // The ticks view what this listing holds.
    LargeFilesListing(const LargeFilesListing&) = delete;
    LargeFilesListing& operator=(const LargeFilesListing&) = delete;

    // The latest collection (allFiles). Gives back the one it replaces, for the caller to let go of
    // where that may take a while: an entry per file, a hundred thousand of them after Select All.
    std::shared_ptr<const LargeFileList> setFiles(std::shared_ptr<const LargeFileList> files);
    [[nodiscard]] const LargeFileList& all() const { return *m_all; }
    void setSearch(std::string text);
    [[nodiscard]] const std::string& search() const { return m_search; }
    void setSortMode(SortMode mode);
    [[nodiscard]] SortMode sortMode() const { return m_sortMode; }

    // Indices into all().entries(): the files listed for the search, in the chosen order.
    [[nodiscard]] const std::vector<std::uint32_t>& files() const { return m_files; }
    // The listed files whose current path is ticked, in files() order.
    [[nodiscard]] const std::vector<std::uint32_t>& selectedFiles() const { return m_selected; }
    [[nodiscard]] const LargeFileList::Entry& entry(std::uint32_t index) const { return m_all->entries()[index]; }
    // The sum of the files' sizes.
    [[nodiscard]] std::int64_t totalSize(const std::vector<std::uint32_t>& indices) const;
    // What moving the ticked files to the Trash frees once it is emptied: the confirmation's
    // promise and the selection bar's figure, kept with the ticks.
    [[nodiscard]] std::int64_t selectedFreed() const { return m_selectedFreed; }
    // Why the deletion would refuse the entry's file; empty when it would not.
    [[nodiscard]] const std::string& refusal(std::uint32_t index) const { return entry(index).refusal; }

    [[nodiscard]] const PathSet& selectedPaths() const { return m_selectedPaths; }
    [[nodiscard]] bool isTicked(std::uint32_t index) const { return m_ticked[index] != 0; }
    // Ticks the entry's current path, or unticks it when it is ticked; nothing for a file the
    // deletion would refuse.
    void toggle(std::uint32_t index);
    // Whether the select-all button offers to clear: as many ticks as listed files that can be
    // ticked, and some (the counts only are compared, not the paths).
    [[nodiscard]] bool selectAllClears() const { return m_tickable > 0 && m_selectedPaths.size() == m_tickable; }
    // The select-all button: clears every tick when selectAllClears(), else ticks exactly the
    // listed files that can be ticked (ticks hidden by the search are dropped).
    void pressSelectAll();
    void clearTicks();
    // Unticks these paths (the files a deletion took); every other tick stays.
    void untick(const std::set<std::string>& paths);
    // Files may have been detached from the tree (their path is now their bare name): the ticked
    // files are worked out again.
    void treeChanged();

private:
    void deriveFiles();
    // m_ticked from the ticks, for the collection they view.
    void deriveTicks();
    // The same for a new collection: the ticks come to view its paths.
    void moveTicks();
    // No tick left: the set and the pool's memory start afresh.
    void forgetTicks();
    void deriveSelected();

    std::shared_ptr<const LargeFileList> m_all;
    std::string m_search;
    SortMode m_sortMode = SortMode::size;
    std::pmr::unsynchronized_pool_resource m_tickMemory;
    PathSet m_selectedPaths{&m_tickMemory};
    // The ticked paths no entry of all() holds, which the ticks view.
    std::deque<std::string> m_unlistedPaths;
    // Per entry of all(): whether its current path is in m_selectedPaths, so a keystroke finds the
    // ticked files without a set lookup per listed file.
    std::vector<char> m_ticked;
    std::vector<std::uint32_t> m_files;
    // How many of m_files can be ticked.
    std::size_t m_tickable = 0;
    std::vector<std::uint32_t> m_selected;
    std::int64_t m_selectedFreed = 0;
};

} // namespace qnt
