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
    using FolderSet = std::unordered_set<const FileNode*>;
    // The files with a name in folder's subtree whose blocks are charged to a name outside it.
    [[nodiscard]] std::vector<FileIdentity> chargedOutside(const FileNode& folder) const;
    // The files with a name in folder's subtree: a measure of the folder counts their names
    // without bytes, and chargeCarriers puts the blocks where the record charges them.
    [[nodiscard]] std::vector<FileIdentity> namedIn(const FileNode& folder) const;
    // After such a measure (and remeasured): the blocks of each file charged to a name in folder's
    // subtree outside the unmeasured folders, at that name: its file node, or its folder's own
    // counters. The names a walk meets first need not be the ones the record charges.
    void chargeCarriers(const FileNode& folder, const FolderSet& unmeasured);
    // folder was measured again while its subtree still shows what the scan found; found holds
    // the multiply-linked files it still has a name of, and gone the nodes below it the measure
    // did not find, which the caller detaches next. Names in gone folders and those of gone file
    // nodes leave the record, and so do all the names in folder of a file not found, whose
    // blocks, when charged there, go to the first name left outside it, as after a detach. A
    // file found stays charged inside folder, where the measure counted it, and detaching the
    // gone nodes then moves nothing. Names in the unmeasured folders stay as they are.
    void remeasured(FileNode& folder, const IdentitySet& found, const FolderSet& gone,
                    const FolderSet& unmeasured = {});

    // What appeared in the tree since the scan (FileNode's adopting operations).
    // Whether a name in the tree carries the blocks of the file.
    [[nodiscard]] bool counted(const FileIdentity& identity) const;
    // other, the record a scan of a subtree made apart, joins this one as the subtree joins the
    // tree. A file this record counts already under a name in the tree counts no bytes in the
    // subtree: its counted name there is folded into its folder as a file without bytes (a file
    // node it had leaves), and its names become further names of the file here. Any other file
    // keeps its counted name. Whether the subtree's counters changed (it is to be finalised again).
    bool adopted(FileNodeHardLinks&& other);
    // A name in folder, found since the scan, of a file with several hard links: it joins the
    // record, as a further name of the file when the record has it, else as a file of its own. It
    // carries the file's blocks when no name in the tree did (node: the file node it is shown by
    // then, if any); the caller counts them. The caller seals the record after the last one.
    void nameArrived(FileNode& folder, std::string text, FileNode* node, std::int64_t allocated, std::int64_t logical,
                     std::uint64_t links, const FileIdentity& identity);
    // A name of the file, not shown as a node, went from folder (deleted by its path): it leaves the
    // record and the folder's counts; when it carried the file's blocks, they leave the folder and
    // its ancestors and go to the first name left in the tree, as after a detach. False, with
    // nothing changed, when the record holds no name of that file in folder.
    bool foldedNameGone(FileNode& folder, const FileIdentity& identity, bool toTrash);
    // The names that lay in old lie in now (a node that took old's place and children).
    void folderReplaced(const FileNode* old, FileNode* now);
    // A file that lost a name to a removal for good, and still has two names or more in the tree,
    // with the folder of one of them.
    struct Thinned {
        FileIdentity identity;
        const FileNode* folder = nullptr;
    };
    // Those files since the last call. Names of one file beyond its link count are the same entry
    // seen through two mounts (a folder bound inside the tree): once a single link is left, a scan
    // counts the file under each such name (singleLinked).
    [[nodiscard]] std::vector<Thinned> takeThinned();
    // The file has a single link now, seen under each name the record holds of it: each counts its
    // blocks as a file of its own (shown by a node of its own where the file was shown by one), as
    // a scan counts a file with one link under every name it meets, and the file leaves the record.
    void singleLinked(const FileIdentity& identity);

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
    // The file of that identity (none for the identity no scan gives); the lookup is built on
    // first use, for the adopting operations only.
    [[nodiscard]] std::uint32_t fileOf(const FileIdentity& identity) const;
    // Puts the names still in the tree of the file at the end of the name list, so that names
    // added after them keep its names together (the old places no longer count).
    void renumber(std::uint32_t file);
    // Adds a name of the file at the end of the name list (which must be the file's).
    std::uint32_t addName(std::uint32_t file, FileNode* folder, std::string text);
    // Sorts the folder entries added since from on into the rest.
    void sortFrom(std::size_t from);

    std::vector<File> m_files;
    std::vector<FileNode*> m_nameFolders; // per name; null once the name is gone
    // Sorted by folder after seal(); an entry whose name now lies elsewhere (m_nameFolders) no longer counts.
    std::vector<FolderEntry> m_byFolder;
    std::unordered_map<std::uint32_t, std::string> m_texts;
    std::unordered_set<std::uint32_t> m_thinned;
    mutable std::unordered_map<FileIdentity, std::uint32_t, FileIdentityHash> m_byIdentity;
    mutable bool m_identitiesKnown = false;
};

} // namespace qnt
