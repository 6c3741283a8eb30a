#pragma once

#include "engine/DuplicateFinder.h"
#include "model/DuplicateResults.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qnt {

// What must still hold on the disk before the ticked copies of a duplicates plan go: a group with
// unticked copies goes only while one of them is still the file the search found (device, inode,
// length, modification and change time), so that a copy stays; every ticked copy must be that file
// too. A group ticked whole was the user's choice and is checked for the latter only. Unlike the
// page's results, this reads where the files are now, so it runs on the deleting thread, right
// before the copies go and again before each one. Any thread.
class DuplicatePlanCheck {
public:
    // Why the ticked copies of a group are not handed to a deletion.
    enum class Refusal {
        keptCopyGone,    // no copy the group keeps is there any more
        keptCopyChanged, // the copies it keeps are there, but none is the file that was found
        copyChanged,     // a ticked copy is gone or is no longer the file that was found
    };
    // The reason in words, translated.
    [[nodiscard]] static std::string refusalText(Refusal reason);

    // What a path names now (FileStamp::atPath): the regular file's stamp, and whether anything is
    // there at all.
    using PathReader = std::function<std::optional<FileStamp>(const std::string& path, bool* exists)>;

    // A copy that a group keeps (left unticked), as the search found it.
    struct KeptCopy {
        std::string path;
        std::optional<FileStamp> found; // none in a group put together without stamps
    };
    // Why a group's copies may not go now, judged by the copies it keeps: none of them is still
    // the file found (keptCopyGone when nothing is at any of their paths, else keptCopyChanged). A
    // copy whose path is not absolute left the tree and is not there. Nothing when one of them is,
    // or the group keeps none. Asked before the first copy goes and again right before each one.
    [[nodiscard]] static std::optional<Refusal> keptCopyRefusal(const std::vector<KeptCopy>& kept,
                                                                const PathReader& read);

    struct RefusedFile {
        std::string path;
        Refusal reason;
    };
    // What the check finds before the first copy goes: the ticked copies of every group that may
    // not go, by their paths in the tree (read while holding guard shared; null: nothing changes
    // the tree), with the reason, each path once; and for each other ticked copy, by its path, the
    // copies its group keeps (none where it was ticked whole), to be looked at again right before
    // it goes.
    struct Result {
        std::vector<RefusedFile> refused;
        std::unordered_map<std::string, std::shared_ptr<const std::vector<KeptCopy>>> keeps;
    };
    [[nodiscard]] static Result check(const DuplicateResults::DeletionPlan& plan, const PathReader& read,
                                      DuplicateFinder::TreeGuard* guard);
};

} // namespace qnt
