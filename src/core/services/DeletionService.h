#pragma once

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

    [[nodiscard]] const std::string& id() const { return url; }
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
// path components are compared), and paths one level deep.
[[nodiscard]] std::optional<std::string> protectionReason(const std::string& path);
// The same rule against a given home folder.
[[nodiscard]] std::optional<std::string> protectionReason(const std::string& path, const std::string& home);

// Deletes each path in order and returns exactly one outcome per path, in the same order (a path
// given twice is handled twice; the second finds it gone). Protected paths are never touched. A
// path with nothing at it (a dangling symbolic link still counts as something) counts as deleted.
// Each item's folder is opened and the protection rule applied again to where the item really
// lies (its folder's real path and its own name), with the home folder taken by its real path
// too; the Trash's own folders, and what is in them, are refused as well. Where the item's mount
// shows a folder of a file system that is mounted elsewhere too (a bind of "/etc" in the home),
// the rule applies to the item's path there as well. An item that is a mount point, or a folder
// with a mount anywhere inside it (a bind mount included), is neither moved nor removed, and the
// message names the mount; the mount table is read once per batch, and again for each folder.
// The work is then done inside that opened folder, and the item itself is never followed: a link
// is moved or removed as the link; a removal never enters another mount either. Trash mode moves items to the Trash;
// permanent mode removes them, a folder with everything in it, never following a symbolic link, at any depth; when only
// part of a folder could be removed, the rest still goes and the message says so. allowAdmin permits the Finder
// fallback in Trash mode and the administrator removal in permanent mode (inside the same checked
// folder). terminateBundleID names an application to ask to quit first; no Linux process carries
// a bundle identifier, so there nothing is asked. Blocks its thread (administrator prompt); never
// throws.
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
