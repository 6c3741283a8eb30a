#include "model/FileNodeHardLinks.h"

#include "model/FileNode.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace qnt {

void FileNodeHardLinks::addFile(std::int64_t allocated, std::int64_t logical, std::uint64_t linkCount, FileNode* node,
                                std::vector<Name> names, FileIdentity identity) {
    if (allocated <= 0 || names.empty()) {
        return; // nothing to move or to free
    }
    File file;
    file.allocated = allocated;
    file.logical = logical;
    file.node = node;
    file.firstName = static_cast<std::uint32_t>(m_nameFolders.size());
    file.nameCount = static_cast<std::uint32_t>(names.size());
    file.carrier = file.firstName;
    file.identity = identity;
    // Names the walk met that the link count did not know of yet (made during the walk) count too.
    file.remaining = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(linkCount, names.size()), kNone - 1));
    const auto index = static_cast<std::uint32_t>(m_files.size());
    m_files.push_back(file);
    if (m_identitiesKnown && identity != FileIdentity{}) {
        m_byIdentity.emplace(identity, index);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto name = static_cast<std::uint32_t>(m_nameFolders.size());
        m_nameFolders.push_back(names[i].folder);
        m_byFolder.push_back({names[i].folder, index, name});
        if (node != nullptr && i > 0) {
            m_texts.emplace(name, std::move(names[i].text));
        }
    }
}

void FileNodeHardLinks::seal() {
    std::sort(m_byFolder.begin(), m_byFolder.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return std::less<const FileNode*>()(a.folder, b.folder);
    });
}

template <class Fn> void FileNodeHardLinks::forEachNameIn(const FileNode& gone, const FileNode& folder, Fn fn) const {
    const auto namesOf = [&](const FileNode* dir) {
        auto [from, to] = std::equal_range(m_byFolder.begin(), m_byFolder.end(), FolderEntry{dir, 0, 0},
                                           [](const FolderEntry& a, const FolderEntry& b) {
                                               return std::less<const FileNode*>()(a.folder, b.folder);
                                           });
        return std::make_pair(from, to);
    };
    if (!gone.isDirectory) {
        // Of a file's names only the one carrying its blocks can be a node.
        auto [from, to] = namesOf(&folder);
        for (auto it = from; it != to; ++it) {
            const File& file = m_files[it->file];
            if (m_nameFolders[it->name] == &folder && file.node == &gone && file.carrier == it->name) {
                fn(*it);
            }
        }
        return;
    }
    std::vector<const FileNode*> stack{&gone};
    while (!stack.empty()) {
        const FileNode* dir = stack.back();
        stack.pop_back();
        auto [from, to] = namesOf(dir);
        for (auto it = from; it != to; ++it) {
            if (m_nameFolders[it->name] == dir) {
                fn(*it);
            }
        }
        for (const auto& child : dir->children) {
            if (child->isDirectory) {
                stack.push_back(child.get());
            }
        }
    }
}

std::int64_t FileNodeHardLinks::keptBytes(const FileNode& gone, const FileNode& folder, bool toTrash) const {
    if (m_files.empty()) {
        return 0;
    }
    std::unordered_map<std::uint32_t, std::uint32_t> taken;
    std::vector<std::uint32_t> carried;
    forEachNameIn(gone, folder, [&](const FolderEntry& entry) {
        ++taken[entry.file];
        if (m_files[entry.file].carrier == entry.name) {
            carried.push_back(entry.file);
        }
    });
    std::int64_t kept = 0;
    for (const std::uint32_t index : carried) {
        const File& file = m_files[index];
        const std::uint64_t names = std::uint64_t{file.remaining} + (toTrash ? 0 : file.trashed);
        if (names > taken[index]) {
            kept += file.allocated;
        }
    }
    return kept;
}

std::vector<std::string> FileNodeHardLinks::otherNames(const FileNode& node, const FileNode& folder) const {
    std::vector<std::string> paths;
    if (m_files.empty() || node.isDirectory) {
        return paths;
    }
    forEachNameIn(node, folder, [&](const FolderEntry& entry) {
        const File& file = m_files[entry.file];
        // handOver passes the blocks to the first name left, in this order.
        for (std::uint32_t name = file.firstName; name < file.firstName + file.nameCount; ++name) {
            const auto text = m_texts.find(name);
            if (name == entry.name || m_nameFolders[name] == nullptr || text == m_texts.end()) {
                continue;
            }
            std::string path = m_nameFolders[name]->path();
            FileNode::appendChildName(path, text->second);
            paths.push_back(std::move(path));
        }
    });
    return paths;
}

void FileNodeHardLinks::detached(const FileNode& gone, const FileNode& folder, bool toTrash) {
    if (m_files.empty()) {
        return;
    }
    std::vector<std::uint32_t> carried;
    forEachNameIn(gone, folder, [&](const FolderEntry& entry) {
        File& file = m_files[entry.file];
        m_nameFolders[entry.name] = nullptr;
        m_texts.erase(entry.name);
        if (file.remaining > 0) {
            --file.remaining;
            if (toTrash) {
                ++file.trashed;
            }
        }
        if (!toTrash) {
            m_thinned.insert(entry.file);
        }
        if (file.carrier == entry.name) {
            carried.push_back(entry.file);
        }
    });
    for (const std::uint32_t file : carried) {
        handOver(file);
    }
}

std::vector<FileIdentity> FileNodeHardLinks::namedIn(const FileNode& folder) const {
    std::unordered_set<std::uint32_t> listed;
    std::vector<FileIdentity> named;
    forEachNameIn(folder, folder, [&](const FolderEntry& entry) {
        if (listed.insert(entry.file).second) {
            named.push_back(m_files[entry.file].identity);
        }
    });
    return named;
}

void FileNodeHardLinks::chargeCarriers(const FileNode& folder, const FolderSet& unmeasured) {
    forEachNameIn(folder, folder, [&](const FolderEntry& entry) {
        File& file = m_files[entry.file];
        if (file.carrier != entry.name || unmeasured.contains(entry.folder)) {
            return;
        }
        if (file.node != nullptr) {
            file.node->size = file.allocated;
        } else {
            FileNode* at = m_nameFolders[entry.name];
            at->ownSize += file.allocated;
            at->smallFileBytes += file.allocated;
        }
    });
}

std::vector<FileIdentity> FileNodeHardLinks::chargedOutside(const FileNode& folder) const {
    std::unordered_set<std::uint32_t> inside;
    std::vector<std::uint32_t> named;
    forEachNameIn(folder, folder, [&](const FolderEntry& entry) {
        named.push_back(entry.file);
        if (m_files[entry.file].carrier == entry.name) {
            inside.insert(entry.file);
        }
    });
    std::vector<FileIdentity> outside;
    std::unordered_set<std::uint32_t> listed;
    for (const std::uint32_t index : named) {
        if (!inside.contains(index) && listed.insert(index).second) {
            outside.push_back(m_files[index].identity);
        }
    }
    return outside;
}

void FileNodeHardLinks::remeasured(FileNode& folder, const IdentitySet& found, const FolderSet& gone,
                                   const FolderSet& unmeasured) {
    if (m_files.empty()) {
        return;
    }
    const auto drop = [&](std::uint32_t name, File& file) {
        m_nameFolders[name] = nullptr;
        m_texts.erase(name);
        file.remaining -= file.remaining > 0 ? 1 : 0;
        m_thinned.insert(static_cast<std::uint32_t>(&file - m_files.data()));
    };
    // Found files charged to a name in folder that is gone, and a name of each that stays.
    std::unordered_map<std::uint32_t, std::uint32_t> lostCarriers;
    std::unordered_map<std::uint32_t, std::uint32_t> staying;
    std::vector<std::uint32_t> handOvers;
    forEachNameIn(folder, folder, [&](const FolderEntry& entry) {
        File& file = m_files[entry.file];
        const bool isCarrier = file.carrier == entry.name;
        if (unmeasured.contains(entry.folder)) {
            return;
        }
        if (!found.contains(file.identity)) {
            drop(entry.name, file);
            if (isCarrier) {
                handOvers.push_back(entry.file);
            }
        } else if (gone.contains(entry.folder) || (isCarrier && gone.contains(file.node))) {
            if (isCarrier) {
                lostCarriers.emplace(entry.file, entry.name);
            } else {
                drop(entry.name, file);
            }
        } else {
            staying.try_emplace(entry.file, entry.name);
        }
    });
    for (const auto& [index, carrier] : lostCarriers) {
        File& file = m_files[index];
        if (gone.contains(file.node)) {
            file.node = nullptr; // the measure counted its blocks in a folder
        }
        if (const auto other = staying.find(index); other != staying.end()) {
            drop(carrier, file);
            file.carrier = other->second;
            continue;
        }
        // Found under a name the record does not know (made since the scan): its blocks stay
        // charged inside folder, the carrier standing in for that name where it lies, or in
        // folder when its own folder went.
        if (!gone.contains(m_nameFolders[carrier])) {
            continue;
        }
        m_nameFolders[carrier] = &folder;
        m_texts.erase(carrier);
        const FolderEntry moved{&folder, index, carrier};
        m_byFolder.insert(std::upper_bound(m_byFolder.begin(), m_byFolder.end(), moved,
                                           [](const FolderEntry& a, const FolderEntry& b) {
                                               return std::less<const FileNode*>()(a.folder, b.folder);
                                           }),
                          moved);
    }
    for (const std::uint32_t index : handOvers) {
        handOver(index);
    }
}

void FileNodeHardLinks::handOver(std::uint32_t index) {
    File& file = m_files[index];
    const FileNode* shown = file.node;
    file.node = nullptr;
    file.carrier = kNone;
    std::uint32_t heir = kNone;
    for (std::uint32_t name = file.firstName; name < file.firstName + file.nameCount; ++name) {
        if (m_nameFolders[name] != nullptr) {
            heir = name;
            break;
        }
    }
    if (heir == kNone) {
        return; // only names outside the tree are left, or none: the blocks leave the tree
    }
    FileNode* folder = m_nameFolders[heir];
    file.carrier = heir;
    auto text = m_texts.find(heir);
    if (shown != nullptr && text != m_texts.end()) {
        // A rescan would show the file under this name: it becomes the node, no longer a folded file.
        auto node = FileNode::makeFile(std::move(text->second), file.allocated, file.logical, shown->modifiedAt);
        // Another name of the same file: the same device and inode.
        node->device = shown->device;
        node->inode = shown->inode;
        m_texts.erase(text);
        folder->ownFileCount = std::max<std::int64_t>(folder->ownFileCount - 1, 0);
        folder->smallFileCount = std::max<std::int64_t>(folder->smallFileCount - 1, 0);
        folder->insertInOrder(node);
        file.node = node.get();
    } else {
        folder->ownSize += file.allocated;
        folder->smallFileBytes += file.allocated;
        folder->logicalSize += file.logical;
    }
    folder->growWithAncestors(file.allocated);
}

std::uint32_t FileNodeHardLinks::fileOf(const FileIdentity& identity) const {
    if (identity == FileIdentity{}) {
        return kNone;
    }
    if (!m_identitiesKnown) {
        for (std::uint32_t index = 0; index < m_files.size(); ++index) {
            if (m_files[index].identity != FileIdentity{}) {
                m_byIdentity.emplace(m_files[index].identity, index);
            }
        }
        m_identitiesKnown = true;
    }
    const auto it = m_byIdentity.find(identity);
    return it == m_byIdentity.end() ? kNone : it->second;
}

bool FileNodeHardLinks::counted(const FileIdentity& identity) const {
    const std::uint32_t index = fileOf(identity);
    return index != kNone && m_files[index].carrier != kNone;
}

void FileNodeHardLinks::renumber(std::uint32_t index) {
    File& file = m_files[index];
    const auto first = static_cast<std::uint32_t>(m_nameFolders.size());
    std::uint32_t count = 0;
    for (std::uint32_t name = file.firstName; name < file.firstName + file.nameCount; ++name) {
        FileNode* folder = m_nameFolders[name];
        if (folder == nullptr) {
            continue;
        }
        m_nameFolders[name] = nullptr;
        const auto moved = static_cast<std::uint32_t>(m_nameFolders.size());
        m_nameFolders.push_back(folder);
        m_byFolder.push_back({folder, index, moved});
        if (const auto text = m_texts.find(name); text != m_texts.end()) {
            std::string kept = std::move(text->second);
            m_texts.erase(text);
            m_texts.emplace(moved, std::move(kept));
        }
        if (file.carrier == name) {
            file.carrier = moved;
        }
        ++count;
    }
    file.firstName = first;
    file.nameCount = count;
}

std::uint32_t FileNodeHardLinks::addName(std::uint32_t index, FileNode* folder, std::string text) {
    const auto name = static_cast<std::uint32_t>(m_nameFolders.size());
    m_nameFolders.push_back(folder);
    m_byFolder.push_back({folder, index, name});
    if (!text.empty()) {
        m_texts.emplace(name, std::move(text));
    }
    ++m_files[index].nameCount;
    return name;
}

void FileNodeHardLinks::sortFrom(std::size_t from) {
    const auto byFolder = [](const FolderEntry& a, const FolderEntry& b) {
        return std::less<const FileNode*>()(a.folder, b.folder);
    };
    const auto middle = m_byFolder.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_byFolder.size()));
    std::stable_sort(middle, m_byFolder.end(), byFolder);
    std::inplace_merge(m_byFolder.begin(), middle, m_byFolder.end(), byFolder);
}

bool FileNodeHardLinks::adopted(FileNodeHardLinks&& other) {
    const std::size_t entriesBefore = m_byFolder.size();
    bool changed = false;
    for (const File& theirs : other.m_files) {
        std::uint32_t index = fileOf(theirs.identity);
        FileNode* shown = theirs.node;
        if (index != kNone && m_files[index].carrier != kNone && theirs.carrier != kNone) {
            // Counted in the tree already: the subtree keeps the name, without the blocks.
            FileNode* folder = other.m_nameFolders[theirs.carrier];
            if (shown != nullptr) {
                other.m_texts[theirs.carrier] = shown->name;
                ++folder->ownFileCount;
                ++folder->smallFileCount;
                std::erase_if(folder->children, [shown](const FileNode::Ptr& child) { return child.get() == shown; });
            } else {
                folder->ownSize -= theirs.allocated;
                folder->smallFileBytes -= theirs.allocated;
                folder->logicalSize -= theirs.logical;
            }
            shown = nullptr;
            changed = true;
        }
        if (index == kNone) {
            File file = theirs;
            file.firstName = static_cast<std::uint32_t>(m_nameFolders.size());
            file.nameCount = 0;
            file.carrier = kNone;
            file.trashed = 0;
            file.node = nullptr;
            index = static_cast<std::uint32_t>(m_files.size());
            m_files.push_back(file);
            if (file.identity != FileIdentity{}) {
                m_byIdentity.emplace(file.identity, index);
            }
        } else {
            renumber(index);
        }
        // The file takes its blocks from the subtree where no name in the tree carried them.
        const bool takesCharge = m_files[index].carrier == kNone;
        for (std::uint32_t name = theirs.firstName; name < theirs.firstName + theirs.nameCount; ++name) {
            if (other.m_nameFolders[name] == nullptr) {
                continue;
            }
            const auto text = other.m_texts.find(name);
            const std::uint32_t added =
                addName(index, other.m_nameFolders[name], text == other.m_texts.end() ? std::string() : text->second);
            if (name == theirs.carrier && takesCharge) {
                m_files[index].carrier = added;
                m_files[index].node = shown;
                m_texts.erase(added); // a node's name is the node's own
            }
        }
    }
    sortFrom(entriesBefore);
    return changed;
}

void FileNodeHardLinks::nameArrived(FileNode& folder, std::string text, FileNode* node, std::int64_t allocated,
                                    std::int64_t logical, std::uint64_t links, const FileIdentity& identity) {
    if (allocated <= 0) {
        return; // nothing to move or to free, as addFile keeps none
    }
    const std::size_t entriesBefore = m_byFolder.size();
    std::uint32_t index = fileOf(identity);
    if (index == kNone) {
        File file;
        file.allocated = allocated;
        file.logical = logical;
        file.firstName = static_cast<std::uint32_t>(m_nameFolders.size());
        file.carrier = kNone;
        file.remaining = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(links, 1, kNone - 1));
        file.identity = identity;
        index = static_cast<std::uint32_t>(m_files.size());
        m_files.push_back(file);
        if (identity != FileIdentity{}) {
            m_byIdentity.emplace(identity, index);
        }
    } else {
        renumber(index);
    }
    const bool carries = m_files[index].carrier == kNone;
    const std::uint32_t name = addName(index, &folder, carries && node != nullptr ? std::string() : std::move(text));
    if (carries) {
        m_files[index].carrier = name;
        m_files[index].node = node;
    }
    sortFrom(entriesBefore);
}

bool FileNodeHardLinks::foldedNameGone(FileNode& folder, const FileIdentity& identity, bool toTrash) {
    const std::uint32_t index = fileOf(identity);
    if (index == kNone) {
        return false;
    }
    File& file = m_files[index];
    // Folded names of one file in one folder cannot be told apart: one that carries nothing goes
    // first, which leaves the folder's figures as they would be either way.
    std::uint32_t gone = kNone;
    for (std::uint32_t name = file.firstName; name < file.firstName + file.nameCount; ++name) {
        const bool shownAsNode = file.node != nullptr && name == file.carrier;
        if (m_nameFolders[name] == &folder && !shownAsNode && (gone == kNone || gone == file.carrier)) {
            gone = name;
        }
    }
    if (gone == kNone) {
        return false;
    }
    m_nameFolders[gone] = nullptr;
    m_texts.erase(gone);
    if (file.remaining > 0) {
        --file.remaining;
        file.trashed += toTrash ? 1 : 0;
    }
    if (!toTrash) {
        m_thinned.insert(index);
    }
    const bool carried = file.carrier == gone;
    const std::int64_t bytes = carried ? file.allocated : 0;
    folder.ownFileCount = std::max<std::int64_t>(folder.ownFileCount - 1, 0);
    folder.smallFileCount = std::max<std::int64_t>(folder.smallFileCount - 1, 0);
    folder.ownSize = std::max<std::int64_t>(folder.ownSize - bytes, 0);
    folder.smallFileBytes = std::max<std::int64_t>(folder.smallFileBytes - bytes, 0);
    folder.logicalSize = std::max<std::int64_t>(folder.logicalSize - (carried ? file.logical : 0), 0);
    for (FileNode::Ptr at = folder.shared_from_this(); at; at = at->parent.lock()) {
        at->size = std::max<std::int64_t>(at->size - bytes, 0);
        at->fileCount = std::max<std::int64_t>(at->fileCount - 1, 0);
    }
    if (carried) {
        handOver(index);
    }
    return true;
}

void FileNodeHardLinks::folderReplaced(const FileNode* old, FileNode* now) {
    for (FileNode*& folder : m_nameFolders) {
        folder = folder == old ? now : folder;
    }
    for (FolderEntry& entry : m_byFolder) {
        entry.folder = entry.folder == old ? now : entry.folder;
    }
    seal();
}

std::vector<FileNodeHardLinks::Thinned> FileNodeHardLinks::takeThinned() {
    std::vector<Thinned> thinned;
    for (const std::uint32_t index : m_thinned) {
        const File& file = m_files[index];
        const FileNode* folder = nullptr;
        std::uint32_t names = 0;
        for (std::uint32_t name = file.firstName; name < file.firstName + file.nameCount; ++name) {
            if (m_nameFolders[name] != nullptr) {
                folder = folder != nullptr ? folder : m_nameFolders[name];
                ++names;
            }
        }
        if (names >= 2 && file.identity != FileIdentity{}) {
            thinned.push_back({file.identity, folder});
        }
    }
    m_thinned.clear();
    return thinned;
}

void FileNodeHardLinks::singleLinked(const FileIdentity& identity) {
    const std::uint32_t index = fileOf(identity);
    if (index == kNone) {
        return;
    }
    File& file = m_files[index];
    const FileNode* shown = file.node;
    for (std::uint32_t name = file.firstName; name < file.firstName + file.nameCount; ++name) {
        FileNode* folder = m_nameFolders[name];
        if (folder == nullptr) {
            continue;
        }
        m_nameFolders[name] = nullptr;
        const auto text = m_texts.find(name);
        if (name == file.carrier) {
            // Counted already, where it is.
        } else if (shown != nullptr && text != m_texts.end()) {
            auto node = FileNode::makeFile(std::move(text->second), file.allocated, file.logical, shown->modifiedAt);
            node->device = shown->device;
            node->inode = shown->inode;
            folder->ownFileCount = std::max<std::int64_t>(folder->ownFileCount - 1, 0);
            folder->smallFileCount = std::max<std::int64_t>(folder->smallFileCount - 1, 0);
            folder->insertInOrder(node);
            folder->growWithAncestors(file.allocated);
        } else {
            folder->ownSize += file.allocated;
            folder->smallFileBytes += file.allocated;
            folder->logicalSize += file.logical;
            folder->growWithAncestors(file.allocated);
        }
        if (text != m_texts.end()) {
            m_texts.erase(text);
        }
    }
    file.carrier = kNone;
    file.node = nullptr;
    m_byIdentity.erase(identity);
}

} // namespace qnt
