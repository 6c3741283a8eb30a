#pragma once

#include "engine/ScanCancellation.h"
#include "model/FileNode.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// The files of a scanned tree that reach a size, as the large-files page lists them: collected
// once (on a background thread), then searched and re-sorted on every keystroke without touching
// the tree again. Immutable once collected, so one list can be read from any thread.
class LargeFileList {
public:
    enum class SortMode { size, date, name };
    static constexpr std::array<SortMode, 3> allSortModes{SortMode::size, SortMode::date, SortMode::name};
    // "size", "date", "name".
    [[nodiscard]] static std::string_view rawValue(SortMode mode);
    // The mode of exactly one of the three raw values; nothing for any other text.
    [[nodiscard]] static std::optional<SortMode> sortMode(std::string_view rawValue);

    // One listed file with its full path as it was when collected, and its size (a file keeps
    // its size; held here so that summing a long list reads memory in order). With what a move of
    // it to the Trash frees once the Trash is emptied (blocks another name keeps stay; a name
    // already in the Trash goes with it), and why the deletion would refuse it (empty: it would
    // not), both as the tree and the disk were when it was collected.
    struct Entry {
        FileNode::Ptr node;
        std::string path;
        std::int64_t size = 0;
        std::int64_t freed = 0;
        std::string refusal;
    };
    // Why a deletion would refuse the file at a path, or nothing.
    using Refusal = std::function<std::optional<std::string>(const std::string& path)>;

    LargeFileList() = default;

    // Every file node of root's subtree (inside packages too; never a directory) whose size is at
    // least minSize, largest first, equal sizes in the walk's order (last child first). The tree
    // is read only while guard (when given) is held shared, so a detach that holds it exclusively
    // never runs during the walk; the sorting and search keys are made after it is released, and
    // so is each file judged by refusal (one judge for the list; none: nothing refused but the
    // root itself, which is never deleted). Once stop (when given) is cancelled, it ends early with
    // an empty list: nobody will show it.
    [[nodiscard]] static LargeFileList collect(const FileNode::Ptr& root, std::int64_t minSize,
                                               std::shared_mutex* guard = nullptr, const Refusal& refusal = {},
                                               const ScanCancellation* stop = nullptr);

    // The collected files, largest first.
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }

    // Indices into entries() of the files to show for the search text as typed: the text trimmed
    // of white space and line breaks; empty lists everything, otherwise a file is kept when its
    // name or, failing that, its full path contains the text, case ignored. Ordered by mode,
    // stably: equal keys keep the largest-first order. Size: larger first; date: later first,
    // undated files last; name: Finder-like order (file2 before file10).
    [[nodiscard]] std::vector<std::uint32_t> listed(std::string_view search, SortMode mode) const;

    // An entry's path now: the full path it was collected with, or only its name once a deletion
    // has detached it from the tree (as FileNode::path gives). Main thread, like every detach.
    [[nodiscard]] static const std::string& currentPath(const Entry& entry);

    // The form of a search text that listed() matches against: trimmed, then case-folded.
    [[nodiscard]] static std::string searchQuery(std::string_view typed);

private:
    std::vector<Entry> m_entries;
    // Per entry, its path case-folded: a name is the path's last component, so a name that
    // contains the query means the path does too, and one test on the path answers both.
    std::vector<std::string> m_searchKeys;
    // entries() in date order and in name order, each a stable sort of the size order, so that
    // sorting a search result is only filtering one of these.
    std::vector<std::uint32_t> m_byDate;
    std::vector<std::uint32_t> m_byName;
};

} // namespace qnt
