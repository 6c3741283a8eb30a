/*
 * Helpers for duplicate-finder tests. They write deterministic bytes and modification times into
 * real folders, build a FileNode tree from a folder by walking it with lstat, and run
 * DuplicateFinder::find while keeping every progress report. A test usually writes files, calls
 * treeOf on the folder and passes the tree to runFinder. It then checks the groups through pathsOf
 * and the pathless reports through boundaries and expectReport. fullPath follows each node's weak
 * parent link, so a node whose parent has expired yields only its own name.
 */
#pragma once

// Trees of nodes for real folders, and runs of the duplicate finder with every report kept.

#include "engine/DuplicateFinder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qnt::test {

// Hashes with EVP_Digest and prints each digest byte as two lowercase hex digits, so a SHA-256
// digest gives 64 characters.
inline std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Deterministic bytes that differ with the seed from the very first byte on.
inline std::string content(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    // The multiply spreads nearby seeds such as 1 and 2 to far-apart starting states. Each output
    // byte is the top byte of the state, because the low bits of this linear congruential step
    // repeat with short periods.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

inline FileNode::TimePoint at(std::int64_t seconds) {
    return FileNode::TimePoint(std::chrono::seconds(seconds));
}

inline void setModified(const std::string& path, std::int64_t seconds) {
    // Both the access and modification times are set to the given whole second, and
    // AT_SYMLINK_NOFOLLOW dates a link itself rather than its target.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A tree of nodes for a real folder, as a scan with no size threshold would give it: every
// regular file is a node with its allocated size, logical length and modification time.
// Unlike the scanner it keeps every hard-link name as its own node.
inline FileNode::Ptr nodeFor(const std::string& path, const std::string& name) {
    // lstat does not follow symbolic links, so a link falls to the non-regular case below and
    // gives nullptr, as does a path that cannot be read.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        auto dir = FileNode::makeDirectory(name);
        std::vector<std::string> names;
        if (DIR* d = ::opendir(path.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string entry = e->d_name;
                if (entry != "." && entry != "..") {
                    names.push_back(entry);
                }
            }
            ::closedir(d);
        }
        // Sorting makes the child order the same on every file system, whatever order readdir
        // returns.
        std::sort(names.begin(), names.end());
        for (const auto& entry : names) {
            if (auto child = nodeFor(path + "/" + entry, entry)) {
                dir->append(child);
            }
        }
        return dir;
    }
    if (!S_ISREG(st.st_mode)) {
        return nullptr;
    }
    // st_blocks counts 512-byte units, so 8 blocks give 4096 allocated bytes while st_size stays
    // the logical length. Only whole seconds of the modification time are kept.
    return FileNode::makeFile(name, std::max<std::int64_t>(st.st_blocks * 512, 0), st.st_size,
                              FileNode::TimePoint(std::chrono::seconds(st.st_mtim.tv_sec)));
}

inline FileNode::Ptr treeOf(const std::string& root) {
    // The root node is named by its whole path, so fullPath of any node beneath it gives an
    // absolute path.
    return nodeFor(root, root);
}

inline FileNode::Ptr childNamed(const FileNode::Ptr& dir, const std::string& name) {
    for (const auto& child : dir->children) {
        if (child->name == name) {
            return child;
        }
    }
    return nullptr;
}

struct FinderRun {
    std::vector<DuplicateGroup> groups;
    std::vector<DuplicateProgress> reports;

    // The unthrottled reports: every one without a path.
    [[nodiscard]] std::vector<DuplicateProgress> boundaries() const {
        std::vector<DuplicateProgress> out;
        std::copy_if(reports.begin(), reports.end(), std::back_inserter(out),
                     [](const auto& r) { return r.currentPath.empty(); });
        return out;
    }
};

inline FinderRun runFinder(const FileNode::Ptr& root, std::int64_t minSize,
                           const ScanCancellation& token = ScanCancellation(),
                           const std::function<void(const DuplicateProgress&)>& onReport = {}) {
    FinderRun run;
    // Each report is stored before the optional callback sees it, so a callback that cancels the
    // token still leaves that report in reports.
    run.groups = DuplicateFinder::find(root, minSize, token, [&](const DuplicateProgress& p) {
        run.reports.push_back(p);
        if (onReport) {
            onReport(p);
        }
    });
    return run;
}

// The node's path from its parent chain.
inline std::string fullPath(const FileNode::Ptr& node) {
    const auto parent = node->parent.lock();
    if (!parent) {
        return node->name;
    }
    const std::string above = fullPath(parent);
    // Under a root named "/", plain joining would give "//a".
    return above == "/" ? "/" + node->name : above + "/" + node->name;
}

inline std::vector<std::string> pathsOf(const DuplicateGroup& group) {
    std::vector<std::string> paths;
    for (const auto& node : group.files) {
        paths.push_back(fullPath(node));
    }
    return paths;
}

inline void expectReport(const DuplicateProgress& r, DuplicateProgress::Phase phase, std::int64_t processed,
                         std::int64_t total, std::int64_t bytesRead) {
    EXPECT_EQ(r.phase, phase);
    EXPECT_EQ(r.processed, processed);
    EXPECT_EQ(r.total, total);
    EXPECT_EQ(r.bytesRead, bytesRead);
    // Every report checked here must carry an empty currentPath, as the boundary reports do.
    EXPECT_EQ(r.currentPath, "");
}

inline std::int64_t allocated(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Unlike nodeFor, stat follows a symbolic link and measures its target.
    return st.st_blocks * 512;
}

} // namespace qnt::test
