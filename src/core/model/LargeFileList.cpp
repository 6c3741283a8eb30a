#include "model/LargeFileList.h"

#include "l10n/L10n.h"
#include "platform/Collation.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <utility>

namespace qnt {

std::string_view LargeFileList::rawValue(SortMode mode) {
    switch (mode) {
    case SortMode::size:
        return "size";
    case SortMode::date:
        return "date";
    case SortMode::name:
        return "name";
    }
    return "size";
}

std::optional<LargeFileList::SortMode> LargeFileList::sortMode(std::string_view raw) {
    for (SortMode mode : allSortModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

namespace {

// The indices 0..n-1 ordered by key, equal keys by index: a stable order, sorted on compact
// pairs rather than through the nodes.
template <class Key, class Less> std::vector<std::uint32_t> orderBy(std::vector<Key> keys, Less less) {
    std::vector<std::pair<Key, std::uint32_t>> keyed;
    keyed.reserve(keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        keyed.emplace_back(std::move(keys[i]), i);
    }
    std::sort(keyed.begin(), keyed.end(), [&less](const auto& a, const auto& b) {
        return less(a.first, b.first) || (!less(b.first, a.first) && a.second < b.second);
    });
    std::vector<std::uint32_t> order;
    order.reserve(keyed.size());
    for (const auto& pair : keyed) {
        order.push_back(pair.second);
    }
    return order;
}

} // namespace

LargeFileList LargeFileList::collect(const FileNode::Ptr& root, std::int64_t minSize, std::shared_mutex* guard,
                                     const Refusal& refusal, const ScanCancellation* stop) {
    const auto stopped = [stop] { return stop != nullptr && stop->isCancelled(); };
    LargeFileList list;
    if (!root) {
        return list;
    }
    std::vector<FileNode::FileWithPath> found;
    std::vector<std::int64_t> sizes;
    std::vector<std::int64_t> freed;
    {
        std::shared_lock<std::shared_mutex> lock;
        if (guard != nullptr) {
            lock = std::shared_lock<std::shared_mutex>(*guard);
        }
        found = root->collectFilesWithPaths(minSize);
        // The sizes, which a re-measure after a move to the Trash sets anew, and what the record of
        // names shared with files elsewhere says, read while no detach or re-measure changes them.
        sizes.reserve(found.size());
        freed.reserve(found.size());
        for (const auto& file : found) {
            sizes.push_back(file.node->size);
            freed.push_back(sizes.back() - file.node->bytesKeptByOtherNames(FileNode::Removal::toTrash));
        }
    }
    if (stopped()) {
        return {};
    }
    // From here on only what nothing changes is read: a file's own name and date.
    auto& entries = list.m_entries;
    entries.reserve(found.size());
    for (std::uint32_t index : orderBy(sizes, std::greater<>())) {
        entries.push_back({std::move(found[index].node), std::move(found[index].path), sizes[index], freed[index], {}});
    }
    // Where each file lies is read from the disk, outside the guard: a deletion must not wait.
    for (Entry& entry : entries) {
        if (stopped()) {
            return {};
        }
        if (entry.node == root) {
            entry.refusal = L10n::t("不能删除正在分析的根目录");
        } else if (refusal) {
            entry.refusal = refusal(entry.path).value_or(std::string());
        }
    }

    list.m_searchKeys.reserve(entries.size());
    std::vector<OptionalTime> dates;
    dates.reserve(entries.size());
    std::vector<std::string> nameKeys;
    nameKeys.reserve(entries.size());
    for (const Entry& entry : entries) {
        list.m_searchKeys.push_back(Collation::caseFolded(entry.path));
        // An undated file counts as older than any date, so it comes after every dated one.
        dates.push_back(entry.node->modifiedAt);
        // One collation per name instead of one per comparison: the order costs seconds otherwise.
        nameKeys.push_back(Collation::standardSortKey(entry.node->name));
    }
    list.m_byDate = orderBy(std::move(dates), std::greater<>());
    list.m_byName = orderBy(std::move(nameKeys), std::less<>());
    return list;
}

const std::string& LargeFileList::currentPath(const Entry& entry) {
    return entry.node->parent.expired() ? entry.node->name : entry.path;
}

std::string LargeFileList::searchQuery(std::string_view typed) {
    return Collation::caseFolded(UnicodeText::trimmed(typed));
}

std::vector<std::uint32_t> LargeFileList::listed(std::string_view search, SortMode mode) const {
    const std::string query = searchQuery(search);
    const std::vector<std::uint32_t>* order = mode == SortMode::date   ? &m_byDate
                                              : mode == SortMode::name ? &m_byName
                                                                       : nullptr;
    std::vector<std::uint32_t> result;
    if (query.empty()) {
        if (order) {
            return *order;
        }
        result.resize(m_entries.size());
        std::iota(result.begin(), result.end(), 0u);
        return result;
    }
    // The keys are matched in their stored order, which keeps the memory reads sequential; the
    // date and name orders then only pick the matches out.
    std::vector<char> matches(m_entries.size());
    for (std::size_t i = 0; i < m_searchKeys.size(); ++i) {
        matches[i] = m_searchKeys[i].find(query) != std::string::npos;
    }
    if (!order) {
        for (std::uint32_t i = 0; i < matches.size(); ++i) {
            if (matches[i]) {
                result.push_back(i);
            }
        }
        return result;
    }
    for (std::uint32_t index : *order) {
        if (matches[index]) {
            result.push_back(index);
        }
    }
    return result;
}

} // namespace qnt
