#pragma once

#include "platform/FileIdentity.h"
#include "platform/MountTable.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qnt {

enum class DeletionMode {
    trash,     // move to the Trash
    permanent, // remove at once
};

// The result of deleting one requested item.
struct DeletionOutcome {
    std::string url;                       // the path exactly as it was requested
    bool success = false;                  // whether the item counts as deleted
    std::optional<std::string> trashedURL; // where the item lies in the Trash after an ordinary move
    // On failure the localised reason; on success "项目已不存在" when the item was already gone.
    std::optional<std::string> message;
    // On failure: part of the folder was removed all the same, so what is left needs measuring.
    bool removedInPart = false;
    // Trash mode: the folders of the Trash that this move made (outermost first), on success and on
    // failure, for a caller that takes back all it did.
    std::vector<std::string> madeTrashFolders{};

    [[nodiscard]] const std::string& id() const { return url; }
};

// Why the item at a path must not be deleted, judged where it really lies.
struct PlaceVerdict {
    std::optional<std::string> reason; // the localised refusal; nothing when the item may be deleted
    // The place the refusal is about where that is not the path as asked for: "/etc/hostname" for
    // "hostname" in a bind of "/etc" inside the home. Empty otherwise.
    std::string place;
    // The refusal is the rule on the Trash's own folders: the item lies in them (where it was asked
    // for or where a mount shows it), so it goes when the Trash is emptied.
    bool inTrash = false;
    bool operator==(const PlaceVerdict&) const = default;
};

// One item to delete, with what the user was shown of it.
struct DeletionRequest {
    std::string url;
    // The file or folder the user chose: an entry that is no longer it is left alone.
    ItemIdentity shown;
    // For a copy whose content was what made it deletable (a duplicate): its state when it was
    // found. Any rewrite moves the change time, also one that keeps the length and puts the
    // modification time back.
    std::optional<FileStamp> content;
    // Asked on the deleting thread right before the item is moved or removed, once its place is
    // judged and it was found to be the item shown: a reason to leave it where it is (its outcome
    // fails with that reason), or nothing to go on. A copy of a duplicate asks whether a copy its
    // group keeps is still the file found. The item is looked at once more after it answers.
    std::function<std::optional<std::string>()> beforeActing = {};
};

// What the deletion service reaches outside itself. A default-constructed value means the
// production facilities; tests replace single members.
struct DeletionEnvironment {
    std::string home;      // the real home folder; empty: BookmarkStore::realHomeDirectory()
    std::string trashRoot; // the home trash folder; empty: Trash::homeTrashDirectory(home)
    // Runs an argument vector as the administrator; empty: AdminAuthorizer::run.
    std::function<std::optional<std::string>(const std::vector<std::string>&)> runAsAdmin;
    // The Finder fallback; empty: DeletionService::trashViaFinder.
    std::function<bool(const std::string&)> trashViaFinder;
    // Reads the mount table; empty: MountTable::current.
    std::function<std::optional<std::vector<Mount>>()> mountTable;
};

// The only code that removes files or folders.
namespace DeletionService {

// The localised reason why the item at path must not be deleted, or nothing when it may be.
// Looks only at the path (standardised: "." and ".." resolved, repeated and trailing slashes
// dropped), never at the item. Refuses: relative paths, "/", the real home folder and every
// folder above it, the protected system locations themselves and everything below them (whole
// path components are compared), paths one level deep, and the home folder's own Library and
// applications folders, whose explanation says that the folder itself cannot be deleted (in the
// explanation's words; what lies inside them may go).
[[nodiscard]] std::optional<std::string> protectionReason(const std::string& path);
// The same rule against a given home folder.
[[nodiscard]] std::optional<std::string> protectionReason(const std::string& path, const std::string& home);
// The judgement a deletion of path would make before it acts, without acting: the protection
// rule on the path, then on where the item really lies and on every place a mount shows it at
// (or shows a folder inside it at), and the mounts attached at or inside it. An item that cannot
// be reached gets no refusal beyond the rule on its path. Reads the mount table; never throws.
[[nodiscard]] PlaceVerdict judgePlace(const std::string& path);
[[nodiscard]] PlaceVerdict judgePlace(const std::string& path, const DeletionEnvironment& environment);

// Why a deletion would refuse the item at a path, or nothing when it may go.
using PlaceRefusal = std::function<std::optional<std::string>(const std::string& path)>;
// The same with the whole verdict: also of what kind the refusal is.
using PlaceJudgement = std::function<PlaceVerdict(const std::string& path)>;

// A judge for the items of one list or one promise: what judgePlace says of each, with the mount
// table read once, at the first item judged, and held for the rest, so that it is cheap enough to
// ask of every file a search lists. Make one per list; one thread at a time (a copy shares the
// table). listRefusal gives the reason only.
[[nodiscard]] PlaceJudgement listJudgement();
[[nodiscard]] PlaceJudgement listJudgement(const DeletionEnvironment& environment);
[[nodiscard]] PlaceRefusal listRefusal();
[[nodiscard]] PlaceRefusal listRefusal(const DeletionEnvironment& environment);

// Deletes each path in order and returns exactly one outcome per path, in the same order (a path
// given twice is handled twice; the second finds it gone). Protected paths are never touched. A
// path with nothing at it (a dangling symbolic link still counts as something) counts as deleted.
// Each item's folder is opened and the protection rule applied again to where the item really
// lies (its folder's real path and its own name), with the home folder taken by its real path
// too; the Trash's own folders, and what is in them, are refused as well. Wherever else a mount of
// the item's file system shows the item (a bind of "/etc" in the home shows "/etc"; a subvolume's
// top level mounted too shows "/" below it), the rule applies to the item's path there as well,
// and to every place a mount shows a folder inside the item at; a refusal of a place other than
// the path asked for names that place. An item that is a mount point, or a folder
// with a mount anywhere inside it (a bind mount included), is neither moved nor removed, and the
// message names the mount; the mount table is read once per batch, and again for each folder.
// The work is then done inside that opened folder, and the item itself is never followed: a link
// is moved or removed as the link; a removal never enters another mount either. Trash mode moves items to the Trash;
// permanent mode removes them, a folder with everything in it, never following a symbolic link, at any depth; when only
// part of a folder could be removed, the rest still goes and the message says so. allowAdmin permits the Finder
// fallback in Trash mode and the administrator removal in permanent mode (inside the same checked
// folder). An application bundle of another account goes straight to Finder where there is one;
// elsewhere it is moved like any item, and a failure names its owner and this account. A failure
// names its real cause: the folder this account cannot write to (with its owner, or the missing
// write permission of its own folder), a mount, a file's flag, the Trash's folder (one on another
// disk too, or one that is read-only or full while the item's disk is not), a folder that holds
// the Trash, the file system that refuses to move the item, the disk. An item counts as already
// gone only where its own place is found empty. terminateBundleID names an application to ask to
// quit first; no Linux process carries a bundle identifier, so there nothing is asked. Blocks its thread (administrator
// prompt); never throws.
//
// Each request's entry, as its opened folder shows it (never followed), must be the item the user
// was shown: the same device and inode and the same kind (folder, link, other file), and for a
// request with content also the same length, modification and change time. This is compared once
// the place is judged and again immediately before the entry is renamed or removed (for a folder:
// the folder the removal opens). An entry that differs is left alone and its outcome fails with
// "该项目在显示后已被更改或替换，未被移动或删除", or, where a mount was attached at its name since, with
// the text naming that mount. A chosen folder goes whole whatever changed inside it.
[[nodiscard]] std::vector<DeletionOutcome> deleteItems(const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                                       const std::optional<std::string>& terminateBundleID,
                                                       bool allowAdmin);
[[nodiscard]] std::vector<DeletionOutcome> deleteItems(const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                                       const std::optional<std::string>& terminateBundleID,
                                                       bool allowAdmin, const DeletionEnvironment& environment);
// The same for callers that made the items themselves a moment ago (the console tests): each item
// is the one found at its path when its place is judged, and only that one is then moved or removed.
[[nodiscard]] std::vector<DeletionOutcome> deleteItems(const std::vector<std::string>& urls, DeletionMode mode,
                                                       const std::optional<std::string>& terminateBundleID,
                                                       bool allowAdmin);
[[nodiscard]] std::vector<DeletionOutcome> deleteItems(const std::vector<std::string>& urls, DeletionMode mode,
                                                       const std::optional<std::string>& terminateBundleID,
                                                       bool allowAdmin, const DeletionEnvironment& environment);

// Whether Finder moved the item away (it ran successfully and nothing is left at path). There is
// no Finder on Linux: always false there.
[[nodiscard]] bool trashViaFinder(const std::string& path);

} // namespace DeletionService
} // namespace qnt
