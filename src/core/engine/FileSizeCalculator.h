#pragma once

#include <cstdint>
#include <string>

namespace qnt {

// Disk usage of one file or folder.
struct FileSizeResult {
    std::int64_t bytes = 0;  // allocated bytes (512-byte blocks x 512) of everything counted
    std::int64_t files = 0;  // non-directory entries, links included; each name of a hard link counts
    std::int64_t dirs = 0;   // directories entered, the measured folder itself included
    std::int64_t errors = 0; // entries that could not be read or examined

    bool operator==(const FileSizeResult&) const = default;
};

namespace FileSizeCalculator {

// Measures path (standardised first) without building a tree. A missing path gives all zeros; a
// single item gives its own allocation (a symbolic link is never followed, not even at path);
// a folder is walked physically, entering mounts below it, each hard-linked file counted once.
// Unreadable entries add to errors while the rest is still counted. Reentrant; never fails.
[[nodiscard]] FileSizeResult measure(const std::string& path);

} // namespace FileSizeCalculator
} // namespace qnt
