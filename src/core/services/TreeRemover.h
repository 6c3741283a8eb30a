#pragma once

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/Obstacle.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qnt {

// What a removal did: the errno of the first thing that could not be removed (0 when everything
// went), whether anything was removed at all, the first obstacle met, if any, and whether the
// item at the name was found to be another than the one expected (then it was left alone).
struct Removal {
    int error = 0;
    bool removedAny = false;
    // The first obstacle met; where relative to the folder that holds the item removed ("item/sub/x").
    ObstacleAt obstacle;
    bool changed = false;

    void fail(int e) {
        if (error == 0) {
            error = e != 0 ? e : EIO;
        }
    }
    void stoppedBy(ObstacleAt at, int e) {
        fail(e);
        if (obstacle.kind == Obstacle::none && at.kind != Obstacle::none) {
            obstacle = std::move(at);
        }
    }
};

// Removes everything inside a folder, depth first, without following a symbolic link, without
// entering another mount (a folder on another device, or where a mount is attached, is left whole
// and reported as Obstacle::mount) and without recursion. Only the deepest levels keep their folder open, so a tree of
// any depth needs a few dozen descriptors at most; a level whose descriptor was given up is opened again through ".."
// of the level below (checked to be the very folder that was left) or, when that is refused, from
// the top down by name (each step checked the same way). What cannot be removed is passed over
// and the rest still goes; the first failure is reported.
class TreeRemover {
public:
    // parentFd: the open folder that holds the folder to empty.
    explicit TreeRemover(int parentFd) : m_parentFd(parentFd) {}

    // Empties the folder name (the caller removes the folder itself when this reports no error),
    // provided the folder opened there is expected (its device and inode) and lies on the parent's
    // own mount: a folder swapped in since the caller looked, or a mount attached there since, is
    // left whole (changed, or Obstacle::mount at name).
    Removal empty(const std::string& name, const FileIdentity& expected);

private:
    // Levels this deep and deeper than the window keep their descriptors; the top level always does.
    static constexpr std::size_t kOpenLevels = 32;

    struct Level {
        std::string name;                 // its name in the level above
        FileDescriptor fd;                // empty while given up
        FileIdentity identity;            // taken when the descriptor is given up
        std::vector<std::string> folders; // subfolders still to empty and remove
        bool incomplete = false;          // something inside could not be removed
    };

    static Level makeLevel(std::string name, FileDescriptor fd);
    bool step();
    void enter(Level& level, const std::string& child);
    void clear(Level& level);
    void keepWindow();
    void giveUp(Level& level);
    bool giveUpDescriptors();
    bool isLevel(int fd, const Level& level);
    bool reopen(std::size_t index, int childFd);
    void failOn(Level& level, const std::string& name, int error);
    [[nodiscard]] std::string pathOf(const std::string& name) const;

    const int m_parentFd;
    FileAttributes m_top; // the folder being emptied: the walk stays on its mount
    std::vector<Level> m_levels;
    Removal m_result;
};

} // namespace qnt
