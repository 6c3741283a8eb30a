#pragma once

#include "platform/MountTable.h"
#include "services/DeletionService.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace qnt {

class ParentFolder;

// The protection rule on a standardised path p (no ".", "..", repeated or trailing slashes): the
// localised reason why it must not be deleted, or nothing. Refuses relative paths, "/", each of
// homes (every spelling of the real home folder) and every folder above one, the protected system
// locations and everything below them (whole path components compared), paths one level deep
// (in the words of their explanation where it says the folder must not be deleted, as for "/usr"
// and "/Library"), a home's own Library and applications folders (in the words of their
// explanation, which says that the folder itself cannot be deleted) and, on Linux, the system
// roots outside the home folder.
[[nodiscard]] std::optional<std::string> protectionRule(const std::string& p, const std::vector<std::string>& homes);

// Judges, for one batch of deletions, whether the place where an item really lies may be changed:
// the protection rule on that place and on every other place where a mount shows it, the Trash's
// own folders, and mounts attached at the item or inside it. Reads the mount table once for the
// batch, and again for an item whose content counts, unless the table is held. Not for two threads
// at once.
class PlaceJudge {
public:
    // home: the real home folder (standardised); trashRoot: the home trash folder; readMounts
    // reads the mount table (nothing where it cannot be read).
    PlaceJudge(std::string home, std::string trashRoot, std::function<std::optional<std::vector<Mount>>()> readMounts);

    [[nodiscard]] const std::string& home() const { return m_home; }
    [[nodiscard]] const std::string& trashRoot() const { return m_trashRoot; }

    // Starts the next item of the batch: a table read for it counts as fresh from now on.
    void nextItem() { ++m_item; }

    // The table, once read, serves every later item too, folders included: for judging a whole
    // list before anything is done, where a read per folder would cost more than the list. The
    // deletion itself never holds it.
    void holdMountTable() { m_holdsTable = true; }

    // The mount table: read once for the whole batch, and again for the current item when fresh
    // is asked for (what is mounted inside a folder must be known as it is now, not as it was
    // when the batch began).
    const std::optional<std::vector<Mount>>& mountTable(bool fresh);

    // The rule on where the item really lies (place, a real path): the system places and the home
    // folder, each by its real path too, and the Trash's own folders. A refusal of a place other
    // than requested (the path the item was asked for by, standardised) names that place.
    [[nodiscard]] PlaceVerdict placeVerdict(const std::string& place, const std::string& requested) const;
    [[nodiscard]] std::optional<std::string> placeReason(const std::string& place, const std::string& requested) const {
        return placeVerdict(place, requested).reason;
    }

    // Judged before anything is removed or moved, from the mount table as it is now: the rules
    // again on every other place where the item can be found too (a bind of "/etc" inside the home
    // shows "/etc"; a subvolume's top level shows "/" below it), and on every place that shows a
    // folder inside the item, each refusal naming that place; and whether another mount is
    // attached at the item or anywhere inside it. st is the item's own status.
    [[nodiscard]] PlaceVerdict mountVerdict(const ParentFolder& parent, const struct stat& st);
    [[nodiscard]] std::optional<std::string> mountReason(const ParentFolder& parent, const struct stat& st) {
        return mountVerdict(parent, st).reason;
    }

    // The whole judgement of the item at path (standardised, absolute, below the root) as a
    // deletion of it would make it, without touching it: where it really lies, and every place a
    // mount shows it at or shows a part of it at. No refusal for an item that cannot be reached
    // (its deletion would find it gone or fail on its own).
    [[nodiscard]] PlaceVerdict judge(const std::string& path);

private:
    // The rules on one place, with the kind of the refusal (its place left empty).
    [[nodiscard]] PlaceVerdict ruleOn(const std::string& place) const;

    std::string m_home;     // standardised
    std::string m_realHome; // where home really lies; home itself when that cannot be told
    // Every spelling of the home folder: home, realHome, and where the same folder is mounted
    // too (a home bound from elsewhere, a file system mounted a second time).
    std::vector<std::string> m_homes;
    std::string m_trashRoot;
    std::function<std::optional<std::vector<Mount>>()> m_readMounts;
    std::optional<std::vector<Mount>> m_mounts;
    std::size_t m_item = 0;         // counts the items of the batch from 1
    std::size_t m_mountsReadAt = 0; // the item the table was last read for; 0: not yet
    bool m_holdsTable = false;
};

} // namespace qnt
