#pragma once

#include "platform/FileIdentity.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qnt {

class FileNode;

// The names a scanned tree holds of files with several hard links. A scan charges such a file's
// blocks to the first of its names a walk meets and counts the others as files without bytes, as
// du does; this record is what lets a deletion keep that true. When the name that carries the
// blocks goes while another name in the tree stays, the blocks move to the first remaining name
// (a file node in its place when the file was shown as one) and its folders; when only names
// outside the tree stay, they leave the tree; they are freed only once no name is left. A name
// moved to the Trash is still a name on disk: it keeps the blocks from a permanent deletion of the
// others, and frees them with the others only when the Trash is emptied.
//
// Held by a scan's root. Only files with blocks are kept, one entry per file and a small one per
// name; a name's text only for a file shown as a node. Used on the thread that changes the tree.
class FileNodeHardLinks {
public:
    struct Name {
        FileNode* folder = nullptr; // the folder node the name lies in
        std::string text;           // the name; kept only for a file shown as a node
    };

    // One file: its allocated and logical bytes, its link count when scanned, the file node that
    // shows it (null when folded into its folder), its names in the tree in walk order, the first
    // being the one its blocks are charged to, and which file it is. A file without blocks or
    // names is ignored.
    void addFile(std::int64_t allocated, std::int64_t logical, std::uint64_t linkCount, FileNode* node,
                 std::vector<Name> names, FileIdentity identity = {});
    // Called once after the last addFile, before the tree is used.
    void seal();
    [[nodiscard]] bool empty() const { return m_files.empty(); }

    // Of the size of gone (a node of the tree lying in folder), the bytes that other names keep
    // on disk once it is deleted: its files' blocks still linked from elsewhere. With toTrash,
    // the bytes that emptying the Trash after moving gone there would still leave: names already
    // in the Trash then go too, and keep nothing.
    [[nodiscard]] std::int64_t keptBytes(const FileNode& gone, const FileNode& folder, bool toTrash = false) const;
    // The full paths of the names in the tree of the file that node (a file node lying in folder)
    // shows, other than node's own, in the order in which they would take its place when node is
    // detached. Empty when node shows no file with other names here.
    [[nodiscard]] std::vector<std::string> otherNames(const FileNode& node, const FileNode& folder) const;
    // gone was detached from folder and its size taken off every ancestor: its names leave the
    // record, and each file whose charged name went with it hands its blocks to its first
    // remaining name in the tree. With toTrash its names were moved to the Trash and still link
    // their files.
    void detached(const FileNode& gone, const FileNode& folder, bool toTrash = false);

    using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;
    // The files with a name in folder's subtree whose blocks are charged to a name outside it: a
    // measure of the folder alone counts those names without bytes.
    [[nodiscard]] std::vector<FileIdentity> chargedOutside(const FileNode& folder) const;
    // folder was measured again while its subtree still shows what the scan found; found holds
    // the multiply-linked files it still has a name of, and gone the nodes below it the measure
    // did not find, which the caller detaches next. Names in gone folders and those of gone file
    // nodes leave the record, and so do all the names in folder of a file not found, whose
    // blocks, when charged there, go to the first name left outside it, as after a detach. A
    // file found stays charged inside folder, where the measure counted it, and detaching the
    // gone nodes then moves nothing.
    void remeasured(FileNode& folder, const IdentitySet& found, const std::unordered_set<const FileNode*>& gone);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    struct File {
        std::int64_t allocated = 0;
        std::int64_t logical = 0;
        FileNode* node = nullptr;    // the file node carrying the blocks, if shown as one
        std::uint32_t firstName = 0; // its names are [firstName, firstName + nameCount)
        std::uint32_t nameCount = 0;
        std::uint32_t carrier = kNone; // the name its blocks are charged to; none once no name in the tree is left
        std::uint32_t remaining = 0;   // names on disk outside the Trash, in the tree or not
        std::uint32_t trashed = 0;     // names this record saw moved to the Trash
        FileIdentity identity;
    };
    struct FolderEntry {
        const FileNode* folder;
        std::uint32_t file;
        std::uint32_t name;
    };

    // Calls fn(entry) for every name still in the record that lies in gone's subtree, in pre-order.
    template <class Fn> void forEachNameIn(const FileNode& gone, const FileNode& folder, Fn fn) const;
    void handOver(std::uint32_t file);

    std::vector<File> m_files;
    std::vector<FileNode*> m_nameFolders; // per name; null once the name is gone
    // Sorted by folder after seal(); an entry whose name now lies elsewhere (m_nameFolders) no longer counts.
    std::vector<FolderEntry> m_byFolder;
    std::unordered_map<std::uint32_t, std::string> m_texts;
};

} // namespace qnt
