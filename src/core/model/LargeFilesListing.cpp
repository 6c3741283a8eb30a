#include "model/LargeFilesListing.h"

#include <algorithm>
#include <utility>

namespace qnt {

LargeFilesListing::LargeFilesListing() : m_all(std::make_shared<LargeFileList>()) {}

void LargeFilesListing::setFiles(std::shared_ptr<const LargeFileList> files) {
    m_all = files ? std::move(files) : std::make_shared<LargeFileList>();
    deriveTicks();
    deriveFiles();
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
    if (!m_selectedPaths.erase(path)) {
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
    m_selectedPaths.clear();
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

void LargeFilesListing::clearTicks() {
    m_selectedPaths.clear();
    std::fill(m_ticked.begin(), m_ticked.end(), 0);
    m_selected.clear();
    m_selectedFreed = 0;
}

void LargeFilesListing::untick(const std::set<std::string>& paths) {
    for (const auto& path : paths) {
        m_selectedPaths.erase(path);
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
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& path = LargeFileList::currentPath(entries[i]);
        if (!entries[i].refusal.empty()) {
            // Judged as refused by the newer collection: a tick it can never have is dropped.
            m_selectedPaths.erase(path);
            continue;
        }
        m_ticked[i] = m_selectedPaths.contains(path);
    }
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
