#include "model/LargeFilesListing.h"

#include <algorithm>
#include <utility>

namespace qnt {

LargeFilesListing::LargeFilesListing() : m_all(std::make_shared<LargeFileList>()) {}

std::shared_ptr<const LargeFileList> LargeFilesListing::setFiles(std::shared_ptr<const LargeFileList> files) {
    // Held until the ticks view the new collection's paths.
    std::shared_ptr<const LargeFileList> previous =
        std::exchange(m_all, files ? std::move(files) : std::make_shared<LargeFileList>());
    moveTicks();
    deriveFiles();
    return previous;
}

void LargeFilesListing::setSearch(std::string text) {
    m_search = std::move(text);
    deriveFiles();
}

void LargeFilesListing::setSortMode(SortMode mode) {
    m_sortMode = mode;
    deriveFiles();
}

std::int64_t LargeFilesListing::totalSize(const std::vector<std::uint32_t>& indices) const {
    std::int64_t total = 0;
    for (std::uint32_t index : indices) {
        total += entry(index).size;
    }
    return total;
}

void LargeFilesListing::toggle(std::uint32_t index) {
    const LargeFileList::Entry& e = entry(index);
    if (!e.refusal.empty()) {
        return;
    }
    const std::string& path = LargeFileList::currentPath(e);
    if (const auto ticked = m_selectedPaths.find(path); ticked != m_selectedPaths.end()) {
        m_selectedPaths.erase(ticked);
    } else {
        m_selectedPaths.insert(path);
    }
    if (e.node->parent.expired()) {
        // A bare name may stand for several detached files.
        deriveTicks();
    } else {
        m_ticked[index] = m_selectedPaths.contains(path);
    }
    deriveSelected();
}

void LargeFilesListing::pressSelectAll() {
    if (selectAllClears()) {
        clearTicks();
        return;
    }
    clearTicks();
    m_selectedPaths.reserve(m_tickable);
    std::fill(m_ticked.begin(), m_ticked.end(), 0);
    bool detached = false;
    for (std::uint32_t index : m_files) {
        const LargeFileList::Entry& e = entry(index);
        if (e.refusal.empty()) {
            m_selectedPaths.insert(LargeFileList::currentPath(e));
            m_ticked[index] = 1;
            detached = detached || e.node->parent.expired();
        }
    }
    if (detached) {
        deriveTicks(); // a bare name may stand for several detached files
    }
    deriveSelected();
}

void LargeFilesListing::forgetTicks() {
    m_selectedPaths = PathSet(&m_tickMemory);
    m_tickMemory.release();
    m_unlistedPaths.clear();
}

void LargeFilesListing::clearTicks() {
    forgetTicks();
    std::fill(m_ticked.begin(), m_ticked.end(), 0);
    m_selected.clear();
    m_selectedFreed = 0;
}

void LargeFilesListing::untick(const std::set<std::string>& paths) {
    for (const auto& path : paths) {
        if (const auto ticked = m_selectedPaths.find(path); ticked != m_selectedPaths.end()) {
            m_selectedPaths.erase(ticked);
        }
    }
    deriveTicks();
    deriveSelected();
}

void LargeFilesListing::treeChanged() {
    deriveTicks();
    deriveSelected();
}

void LargeFilesListing::deriveFiles() {
    m_files = m_all->listed(m_search, m_sortMode);
    m_tickable = static_cast<std::size_t>(std::count_if(
        m_files.begin(), m_files.end(), [this](std::uint32_t index) { return entry(index).refusal.empty(); }));
    deriveSelected();
}

void LargeFilesListing::deriveTicks() {
    const auto& entries = m_all->entries();
    m_ticked.assign(entries.size(), 0);
    if (m_selectedPaths.empty()) {
        forgetTicks();
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        m_ticked[i] = entries[i].refusal.empty() && m_selectedPaths.contains(LargeFileList::currentPath(entries[i]));
    }
}

void LargeFilesListing::moveTicks() {
    const auto& entries = m_all->entries();
    m_ticked.assign(entries.size(), 0);
    if (m_selectedPaths.empty()) {
        forgetTicks();
        return;
    }
    // Each tick comes to view its path where the new collection holds it.
    PathSet ticks(&m_tickMemory);
    ticks.reserve(m_selectedPaths.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = LargeFileList::currentPath(entries[i]);
        if (const auto ticked = m_selectedPaths.find(path); ticked != m_selectedPaths.end()) {
            m_selectedPaths.erase(ticked);
            // Judged as refused by the newer collection: a tick it can never have is dropped.
            if (entries[i].refusal.empty()) {
                ticks.insert(path);
            }
        }
        // Also for a second entry of one path: a bare name may stand for several detached files.
        m_ticked[i] = entries[i].refusal.empty() && ticks.contains(path);
    }
    // A tick no entry holds stays, in a copy of the listing's own, and comes back as soon as a
    // collection lists its path again.
    std::deque<std::string> unlisted;
    for (const std::string_view path : m_selectedPaths) {
        ticks.insert(unlisted.emplace_back(path));
    }
    m_selectedPaths = std::move(ticks);
    m_unlistedPaths = std::move(unlisted);
}

void LargeFilesListing::deriveSelected() {
    m_selected.clear();
    m_selectedFreed = 0;
    if (m_selectedPaths.empty()) {
        return;
    }
    for (std::uint32_t index : m_files) {
        if (m_ticked[index]) {
            m_selected.push_back(index);
            m_selectedFreed += entry(index).freed;
        }
    }
}

} // namespace qnt
