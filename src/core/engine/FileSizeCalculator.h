#pragma once

#include "platform/FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qnt {

// Disk usage of one file or folder.
struct FileSizeResult {
    std::int64_t bytes = 0;  // allocated bytes (512-byte blocks x 512) of everything counted
    std::int64_t files = 0;  // non-directory entries, links included; each name of a hard link counts
    std::int64_t dirs = 0;   // directories entered, the measured folder itself included
    std::int64_t errors = 0; // entries that could not be read or examined
    // The multiply-linked files with blocks among what was counted, in the order first met.
    std::vector<LinkedFile> linked;

    bool operator==(const FileSizeResult&) const = default;
};

// What is left of a folder a tree shows, measured in the shape of the tree: for each of its folder
// nodes, what lies in it directly outside the file nodes (its own entry, folded files, and
// folders the tree does not show), and for each file node, its blocks. Whatever is missing was
// not found.
struct ShownSizes {
    struct Folder {
        bool found = false;
        std::int64_t ownBytes = 0;       // its own entry's blocks and those of everything folded into it
        std::int64_t ownFiles = 0;       // files folded into it
        std::int64_t smallFileBytes = 0; // of ownBytes, the folded files' blocks
        std::int64_t logicalBytes = 0;   // its own entry's length and the folded files' lengths
    };
    struct File {
        bool found = false;
        std::int64_t bytes = 0;
        std::int64_t logicalBytes = 0;
    };
    std::vector<Folder> folders;
    std::vector<File> files;
    // The multiply-linked files a name of which was met, each once.
    std::vector<FileIdentity> linked;
};

// A folder as a tree shows it, for measureShown: its folders and files, each given by the folder
// it lies in (an index into folders, of one listed before it) and its own name; folders[0] is the
// measured folder itself, whose place and name are not read. Names only, never paths, so that the
// shape of a chain of any depth takes memory in proportion to its length.
struct ShownShape {
    struct Item {
        std::size_t folder = 0;
        std::string name;
    };
    std::vector<Item> folders;
    std::vector<Item> files;
};

namespace FileSizeCalculator {

// Measures path (standardised first) without building a tree. A missing path gives all zeros; a
// single item gives its own allocation (a symbolic link is never followed, not even at path);
// a folder is walked physically, entering mounts below it, each hard-linked file counted once.
// Unreadable entries add to errors while the rest is still counted. Reentrant; never fails.
[[nodiscard]] FileSizeResult measure(const std::string& path);

// Measures the folder at path in one walk, sharing its bytes out as a tree shows them, in the
// tree's shape (the results are in the shape's order). An entry that is neither a shown folder
// nor a shown file is folded into the nearest shown folder above it, a further name of a
// multiply-linked file counts as a file without bytes, as in measure(), and so does every name of
// a file in chargedElsewhere (whose blocks the tree counts at a name outside the folder). The walk
// stays on the folder's own mount, as the deletion's removal does: a folder where another mount is
// attached (a bind mount included) counts nothing (a folder shown there is found), nothing below it
// is met, and the tree's nodes below it are not found. Reentrant.
[[nodiscard]] ShownSizes measureShown(const std::string& path, const ShownShape& shape,
                                      const std::vector<FileIdentity>& chargedElsewhere = {});

} // namespace FileSizeCalculator
} // namespace qnt
