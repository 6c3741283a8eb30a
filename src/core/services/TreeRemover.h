#pragma once

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace qnt {

// What a removal did: the errno of the first thing that could not be removed (0 when everything
// went), and whether anything was removed at all.
struct Removal {
    int error = 0;
    bool removedAny = false;

    void fail(int e) {
        if (error == 0) {
            error = e != 0 ? e : EIO;
        }
    }
};

// Removes everything inside a folder, depth first, without following a symbolic link and without
// recursion. Only the deepest levels keep their folder open, so a tree of any depth needs a few
// dozen descriptors at most; a level whose descriptor was given up is opened again through ".."
// of the level below (checked to be the very folder that was left) or, when that is refused, from
// the top down by name (each step checked the same way). What cannot be removed is passed over
// and the rest still goes; the first failure is reported.
class TreeRemover {
public:
    // parentFd: the open folder that holds the folder to empty.
    explicit TreeRemover(int parentFd) : m_parentFd(parentFd) {}

    // Empties the folder name (the caller removes the folder itself when this reports no error).
    Removal empty(const std::string& name);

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

    const int m_parentFd;
    std::vector<Level> m_levels;
    Removal m_result;
};

} // namespace qnt
