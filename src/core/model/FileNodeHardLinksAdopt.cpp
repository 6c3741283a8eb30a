/*
 * Ties names that arrive or go after the scan to file entries through a lazily built identity
 * lookup (fileOf). Before names are appended to an existing file, renumber moves its live names to
 * the end of the slot list, so that addName keeps one contiguous range per file. The appended
 * index entries are unsorted until sortFrom or the caller's seal runs. Removals keep remaining,
 * trashed and the folder counters in step, and they hand blocks on through handOver. Permanent
 * removals mark files for takeThinned, which may lead the caller to singleLinked.
 */
#include "model/FileNodeHardLinks.h"

#include "model/FileNode.h"

#include <algorithm>
#include <functional>
#include <utility>

// What the record learns of the names that appear or go after the scan: a subtree or a file taken
// into the tree, a name deleted by its path, a file left with a single link.

namespace qnt {

// The lookup is built on first use from every file with a non-zero identity; emplace keeps the
// first index per identity, and a zero identity never matches.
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

// A file whose names all left the tree keeps its entry with carrier kNone, so it reads as
// uncounted.
bool FileNodeHardLinks::counted(const FileIdentity& identity) const {
    const std::uint32_t index = fileOf(identity);
    return index != kNone && m_files[index].carrier != kNone;
}

// Copies the file's live names to fresh slots at the end and nulls the old ones, moving texts and
// the carrier along; dead names drop out of nameCount. The new index entries are appended
// unsorted.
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

// Valid only right after renumber, or for a new file whose firstName is the list's end, because it
// just grows nameCount. An empty text is not stored.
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

// Entries before from are already sorted: only the tail is sorted, then merged in; a from past the
// end is clamped.
void FileNodeHardLinks::sortFrom(std::size_t from) {
    const auto byFolder = [](const FolderEntry& a, const FolderEntry& b) {
        return std::less<const FileNode*>()(a.folder, b.folder);
    };
    const auto middle = m_byFolder.begin() + static_cast<std::ptrdiff_t>(std::min(from, m_byFolder.size()));
    std::stable_sort(middle, m_byFolder.end(), byFolder);
    std::inplace_merge(m_byFolder.begin(), middle, m_byFolder.end(), byFolder);
}

// For each file of other: when both records charge it, the subtree's carrier becomes a folded name
// without bytes. The file is then found or created here, its live names are appended, and the
// subtree's carrier takes the charge only if no name here held it. Returns whether subtree
// counters changed.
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
                // Storing the node's name as text lets the loop below copy it, so a later handOver
                // can turn this name back into a node.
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
            // fileOf, called with this non-zero identity, has just built the lookup, so the new
            // file is entered in it directly.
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

// A new file starts with at least one remaining name. The name carries the blocks only if no name
// held them; a carrying node's name is left to the node, and any other text is kept.
void FileNodeHardLinks::nameArrived(FileNode& folder, std::string text, FileNode* node, std::int64_t allocated,
                                    std::int64_t logical, std::uint64_t links, const FileIdentity& identity) {
    if (allocated <= 0) {
        return; // nothing to move or to free, as addFile keeps none
    }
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
        // A later candidate replaces only a carrier: with carrier slot 4 and slot 5 both in
        // folder, 4 is taken, then 5 replaces it, so the carrier goes only when it is the sole
        // name there.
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
    // Only a carrier takes bytes with it: the folder loses one file and, if carried, the allocated
    // and logical bytes, each floored at zero.
    const bool carried = file.carrier == gone;
    const std::int64_t bytes = carried ? file.allocated : 0;
    folder.ownFileCount = std::max<std::int64_t>(folder.ownFileCount - 1, 0);
    folder.smallFileCount = std::max<std::int64_t>(folder.smallFileCount - 1, 0);
    folder.ownSize = std::max<std::int64_t>(folder.ownSize - bytes, 0);
    folder.smallFileBytes = std::max<std::int64_t>(folder.smallFileBytes - bytes, 0);
    folder.logicalSize = std::max<std::int64_t>(folder.logicalSize - (carried ? file.logical : 0), 0);
    // Every ancestor up to the root loses the bytes and one file; shared_from_this requires folder
    // to be owned by a shared pointer.
    for (FileNode::Ptr at = folder.shared_from_this(); at; at = at->parent.lock()) {
        at->size = std::max<std::int64_t>(at->size - bytes, 0);
        at->fileCount = std::max<std::int64_t>(at->fileCount - 1, 0);
    }
    // handOver then adds the bytes back at the heir, if one is left in the tree.
    if (carried) {
        handOver(index);
    }
    return true;
}

// Retargets both the slots and the index entries, then re-sorts, since the new pointer may sort
// elsewhere.
void FileNodeHardLinks::folderReplaced(const FileNode* old, FileNode* now) {
    for (FileNode*& folder : m_nameFolders) {
        folder = folder == old ? now : folder;
    }
    for (FolderEntry& entry : m_byFolder) {
        entry.folder = entry.folder == old ? now : entry.folder;
    }
    seal();
}

// Reports each marked file that still has two or more live names and a non-zero identity, with the
// folder of its lowest live slot. The set is iterated in no set order, and it is cleared even of
// files not reported.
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

// Every live name is nulled and counted as a file of its own: the carrier already is; a name of a
// node-shown file that has text becomes a new node and leaves the folded counts; other names add
// folded bytes, each through growWithAncestors.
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
    // With no carrier and no lookup entry, a later nameArrived for this identity starts a new
    // file.
    file.carrier = kNone;
    file.node = nullptr;
    m_byIdentity.erase(identity);
}

} // namespace qnt
