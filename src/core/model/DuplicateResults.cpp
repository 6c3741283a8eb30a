#include "model/DuplicateResults.h"

#include "platform/PathUtils.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace qnt {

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
        for (auto& file : group.files) {
            std::string path = file ? file->path() : std::string();
            if (PathUtils::isAbsolute(path)) {
                entry.group.files.push_back(std::move(file));
                entry.paths.push_back(std::move(path));
            }
        }
        if (entry.group.files.size() >= 2) {
            out.push_back(std::move(entry));
        }
    }
    return out;
}

std::int64_t DuplicateResults::minimumBytes() const {
    return static_cast<std::int64_t>(m_minSizeMB * 1'000'000);
}

std::int64_t DuplicateResults::beginSearch() {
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
    if (strategy != KeepStrategy::manual) {
        m_selected = DuplicateKeepRules::selection(m_groups, strategy);
        recount();
    }
}

void DuplicateResults::selectAllCopies() {
    m_selected = DuplicateKeepRules::selection(m_groups, m_strategy);
    recount();
}

void DuplicateResults::selectNone() {
    m_selected.clear();
    recount();
}

void DuplicateResults::toggle(const std::string& path) {
    if (m_selected.erase(path)) {
        count(path, -1);
    } else {
        m_selected.insert(path);
        count(path, +1);
    }
}

void DuplicateResults::reindex() {
    m_where.clear();
    m_where.reserve(m_groups.size() * 2);
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const auto& listed = m_groups[g];
        for (std::size_t i = 0; i < listed.paths.size() && i < listed.group.files.size(); ++i) {
            m_where.emplace(listed.paths[i], Location{static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(i)});
        }
    }
    m_totalWasted = DuplicateKeepRules::totalWasted(m_groups);
    recount();
}

void DuplicateResults::recount() {
    m_tickedInGroup.assign(m_groups.size(), 0);
    m_wholeGroups = 0;
    m_selectedFileCount = 0;
    m_selectedBytes = 0;
    for (const auto& path : m_selected) {
        count(path, +1);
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
        const auto files = static_cast<std::int64_t>(m_groups[at.group].paths.size());
        auto ticked = static_cast<std::int64_t>(m_tickedInGroup[at.group]);
        const bool wasWhole = ticked == files;
        ticked += direction;
        m_tickedInGroup[at.group] = static_cast<std::uint32_t>(ticked);
        const bool isWhole = ticked == files;
        m_wholeGroups = m_wholeGroups + (isWhole ? 1 : 0) - (wasWhole ? 1 : 0);
        if (!later || at.group > later->group || (at.group == later->group && at.file > later->file)) {
            later = &at;
        }
    }
    // A path held twice counts once, with the later file's size (as selectedFiles() gives it).
    const FileNode::Ptr& node = m_groups[later->group].group.files[later->file];
    m_selectedFileCount = m_selectedFileCount + (direction > 0 ? 1 : 0) - (direction < 0 ? 1 : 0);
    m_selectedBytes += direction * (node ? node->size : 0);
}

std::vector<DuplicateResults::SelectedFile> DuplicateResults::selectedFiles() const {
    std::vector<SelectedFile> files;
    if (m_selected.empty()) {
        return files;
    }
    std::unordered_map<std::string_view, std::size_t> at;
    for (const auto& group : m_groups) {
        for (std::size_t i = 0; i < group.paths.size() && i < group.group.files.size(); ++i) {
            const std::string& path = group.paths[i];
            if (!m_selected.contains(path)) {
                continue;
            }
            if (auto found = at.find(path); found != at.end()) {
                files[found->second].node = group.group.files[i];
                continue;
            }
            at.emplace(path, files.size());
            files.push_back({group.group.files[i], path});
        }
    }
    return files;
}

std::int64_t DuplicateResults::totalSize(const std::vector<SelectedFile>& files) {
    std::int64_t total = 0;
    for (const auto& file : files) {
        total += file.node ? file.node->size : 0;
    }
    return total;
}

void DuplicateResults::removePaths(const PathSet& deleted) {
    const bool hadGroups = !m_groups.empty();
    std::vector<ListedDuplicateGroup> kept;
    kept.reserve(m_groups.size());
    for (auto& listed : m_groups) {
        ListedDuplicateGroup remaining;
        remaining.group.id = std::move(listed.group.id);
        remaining.group.size = listed.group.size;
        for (std::size_t i = 0; i < listed.paths.size() && i < listed.group.files.size(); ++i) {
            if (!deleted.contains(listed.paths[i])) {
                remaining.group.files.push_back(std::move(listed.group.files[i]));
                remaining.paths.push_back(std::move(listed.paths[i]));
            }
        }
        if (remaining.group.files.size() >= 2) {
            kept.push_back(std::move(remaining));
        }
    }
    m_groups = std::move(kept);
    for (const auto& path : deleted) {
        m_selected.erase(path);
    }
    reindex();
    // A deletion that ends after the tree was replaced finds no groups: the page stays where the
    // new tree put it rather than claiming that a search found nothing.
    if (hadGroups && m_groups.empty()) {
        m_hasScanned = true;
    }
}

} // namespace qnt
