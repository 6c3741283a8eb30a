/*
 * Records, for each multiply-linked file with blocks, a contiguous range of name slots in
 * m_nameFolders plus a folder index (m_byFolder), and charges the file's blocks to one carrier
 * name. addFile fills the record, and seal must sort the index before any subtree query, since
 * forEachNameIn relies on equal_range. A removed name has its slot nulled rather than erased, so
 * index entries can go stale and are filtered against m_nameFolders. When a carrier goes, handOver
 * gives the blocks to the first live slot, either as a new file node or as bytes in its folder's
 * counters.
 */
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
    // The file's names take the next nameCount slots, so they stay contiguous, and the first of
    // them starts as the carrier.
    file.firstName = static_cast<std::uint32_t>(m_nameFolders.size());
    file.nameCount = static_cast<std::uint32_t>(names.size());
    file.carrier = file.firstName;
    file.identity = identity;
    // Names the walk met that the link count did not know of yet (made during the walk) count too.
    file.remaining = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(linkCount, names.size()), kNone - 1));
    const auto index = static_cast<std::uint32_t>(m_files.size());
    m_files.push_back(file);
    // Once fileOf has built the identity lookup, new files must be entered here; before that, the
    // lookup is built later from m_files, and a zero identity is never looked up.
    if (m_identitiesKnown && identity != FileIdentity{}) {
        m_byIdentity.emplace(identity, index);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto name = static_cast<std::uint32_t>(m_nameFolders.size());
        m_nameFolders.push_back(names[i].folder);
        m_byFolder.push_back({names[i].folder, index, name});
        // The first name of a node-shown file is the node's own name, and folded files keep no
        // text, so only later names of a shown file store text, which handOver needs to make a
        // node.
        if (node != nullptr && i > 0) {
            m_texts.emplace(name, std::move(names[i].text));
        }
    }
}

// Index entries are ordered by folder pointer through std::less, which gives a total order, so
// that equal_range can find one folder's entries.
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
            // The folder check skips entries left stale after their name moved or went; the node
            // check picks, among all files named in folder, the one that gone shows.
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

// Only files whose carrier lies in gone count, since only their blocks are in gone's size. A file
// is kept when more of its names exist than gone takes: with remaining 2, trashed 1 and two names
// in gone, a permanent delete gives 3 > 2, so the bytes stay; with toTrash, 2 > 2 fails and they
// are freed.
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
            // Only names with stored text can be listed, which means the later names of a
            // node-shown file; the node's own name is skipped.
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

// Each name in gone leaves its slot and the remaining count, which is floored at zero; trashed
// names are tallied in trashed, and permanent removals mark the file for takeThinned.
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
    // Hand-overs wait until every name in gone is nulled, so that no heir is picked among names
    // removed in this same call.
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

// Carriers in unmeasured folders keep their counts. A node carrier gets its size set to the file's
// allocated bytes; a folded carrier adds them to its folder's own and small-file bytes.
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

// A file is outside when it is named in the subtree but none of the visited names is its carrier;
// listed keeps each such identity once, in visit order.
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

// One pass sorts the subtree's names into dropped names, held-back carriers and surviving names.
// Held-back carriers are settled next, and files no longer found are handed over last, so every
// drop is done before an heir is picked.
void FileNodeHardLinks::remeasured(FileNode& folder, const IdentitySet& found, const FolderSet& gone,
                                   const FolderSet& unmeasured) {
    if (m_files.empty()) {
        return;
    }
    // The index is taken from the file's address, so file must be an element of m_files.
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
        // A surviving name becomes the carrier directly, without handOver, so no bytes move in the
        // tree.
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
        // Inserting at upper_bound keeps m_byFolder sorted; the old entry goes stale because its
        // slot now points at folder.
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

// Every caller nulls the carrier's slot first. The heir is the lowest live slot, the same order
// otherNames lists. With no heir, carrier stays kNone and counted reports the file as uncounted.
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
    // A heir with no stored text, such as a folded file's name or one whose text was erased, takes
    // the blocks as folded bytes instead.
    if (shown != nullptr && text != m_texts.end()) {
        // A rescan would show the file under this name: it becomes the node, no longer a folded file.
        auto node = FileNode::makeFile(std::move(text->second), file.allocated, file.logical, shown->modifiedAt);
        // Another name of the same file: the same device and inode.
        node->device = shown->device;
        node->inode = shown->inode;
        m_texts.erase(text);
        // The heir was counted as a folded file without bytes; becoming a node takes it out of
        // those counts, floored at zero.
        folder->ownFileCount = std::max<std::int64_t>(folder->ownFileCount - 1, 0);
        folder->smallFileCount = std::max<std::int64_t>(folder->smallFileCount - 1, 0);
        folder->insertInOrder(node);
        file.node = node.get();
    } else {
        folder->ownSize += file.allocated;
        folder->smallFileBytes += file.allocated;
        folder->logicalSize += file.logical;
    }
    // Both paths pass the blocks to growWithAncestors at the heir's folder, since the tree lost
    // them where the carrier was.
    folder->growWithAncestors(file.allocated);
}

} // namespace qnt
