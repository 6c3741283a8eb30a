#pragma once

#include "engine/ScanCancellation.h"
#include "model/FileNode.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qnt {

// Progress of a tree scan, copied on every report.
struct ScanProgress {
    std::string currentPath;
    std::int64_t files = 0;
    std::int64_t dirs = 0;
    std::int64_t bytes = 0;
    std::int64_t errors = 0;
    // Folders whose content could not be read, whole (not listed) or in part (listed, but their
    // entries could not be examined): each counts once, whatever it holds.
    std::int64_t unreadableDirs = 0;
    std::chrono::system_clock::time_point startedAt{};
    std::optional<std::chrono::system_clock::time_point> finishedAt;
};

namespace DiskScanner {

using ProgressCallback = std::function<void(const ScanProgress&)>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Walks root into a finalised tree: one node per directory and per file whose allocated size
// reaches minFileSize, or whose length does for a regular file (a sparse file holds fewer blocks
// than its length); smaller files, links and repeated hard links are folded into their folder
// (a link's own blocks count in its folder's bytes, so totals equal du's). A file with several
// hard links counts under the first name met; the root's hardLinks records where its names lie. Folders are walked by
// one thread per core; the tree is the same whatever the number of threads. Reports on the
// caller's thread at most every 0.18 s and once more with the final totals. Returns null when
// root is no existing directory, is skipped, the walk cannot be opened, or the run was cancelled
// (then no final report is made, and every thread of the walk has stopped).
[[nodiscard]] FileNode::Ptr scan(const std::string& root, std::int64_t minFileSize,
                                 const ScanCancellation& cancellation, const ProgressCallback& progress);

// Directories never entered (exact, case-sensitive full paths): the system locations of the
// other platform's disks and this system's kernel file systems ("/proc", "/sys").
[[nodiscard]] const std::set<std::string>& skippedPaths();

namespace detail {
// The same walk with the skip set, the clock of the report throttle and the number of threads
// given by the caller, so that tests can drive them. With one thread the walk runs on the
// caller's thread and reads the token and the clock at every 1024th entry; with more, the
// caller's thread reads them every few milliseconds once 1024 entries were seen, while the
// others walk.
[[nodiscard]] FileNode::Ptr scan(const std::string& root, std::int64_t minFileSize,
                                 const ScanCancellation& cancellation, const ProgressCallback& progress,
                                 const std::set<std::string>& skipped, const Clock& clock, unsigned threads);
} // namespace detail

} // namespace DiskScanner
} // namespace qnt
