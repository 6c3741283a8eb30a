#pragma once

// What the scanner tests read back of a scanned tree, in a form that travels as text from a
// child process, and the small file helpers they build their trees with.

#include "engine/DiskScanner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qnt::test {

inline struct stat lstatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}
inline std::int64_t alloc(const std::string& path) {
    return static_cast<std::int64_t>(lstatOf(path).st_blocks) * 512;
}
inline std::int64_t logical(const std::string& path) {
    return static_cast<std::int64_t>(lstatOf(path).st_size);
}

inline std::string bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>('a' + i % 23);
    }
    return s;
}

// What the scan made of one node, as it travels back from the unprivileged child.
struct Facts {
    bool isDirectory = false;
    std::int64_t size = 0, logicalSize = 0, fileCount = 0, dirCount = 0, ownSize = 0, ownFileCount = 0,
                 smallFileBytes = 0, smallFileCount = 0, children = 0;
    // The modification time as stat gives it; nanoseconds -1 for none.
    std::int64_t mtimeSec = 0, mtimeNsec = -1;
    bool isUnreadable = false, isPackage = false, isUnenterable = false, holdsUnreadContent = false;
    std::uint64_t device = 0, inode = 0;
};

struct ScanOutcome {
    bool hasTree = false;
    std::map<std::string, Facts> nodes; // by full path
    std::vector<ScanProgress> reports;
};

inline std::string serialize(const FileNode::Ptr& root, const std::vector<ScanProgress>& reports) {
    std::ostringstream out;
    out << (root ? 1 : 0) << ' ' << reports.size() << '\n';
    for (const auto& r : reports) {
        out << r.files << ' ' << r.dirs << ' ' << r.bytes << ' ' << r.errors << ' ' << r.unreadableDirs << ' '
            << r.finishedAt.has_value() << ' ' << r.currentPath << '\n';
    }
    std::vector<FileNode::Ptr> stack;
    if (root) {
        stack.push_back(root);
    }
    while (!stack.empty()) {
        auto n = stack.back();
        stack.pop_back();
        out << n->isDirectory << ' ' << n->size << ' ' << n->logicalSize << ' ' << n->fileCount << ' ' << n->dirCount
            << ' ' << n->ownSize << ' ' << n->ownFileCount << ' ' << n->smallFileBytes << ' ' << n->smallFileCount
            << ' ' << n->children.size() << ' ' << (n->modifiedAt ? n->modifiedAt->seconds : 0) << ' '
            << (n->modifiedAt ? n->modifiedAt->nanoseconds : -1) << ' ' << n->isUnreadable << ' ' << n->isPackage << ' '
            << n->isUnenterable << ' ' << n->holdsUnreadContent << ' ' << n->device << ' ' << n->inode << ' '
            << n->path() << '\n';
        for (const auto& c : n->children) {
            stack.push_back(c);
        }
    }
    return out.str();
}

inline ScanOutcome deserialize(const std::string& text) {
    ScanOutcome o;
    std::istringstream in(text);
    std::size_t reportCount = 0;
    int hasTree = 0;
    in >> hasTree >> reportCount;
    o.hasTree = hasTree != 0;
    for (std::size_t i = 0; i < reportCount; ++i) {
        ScanProgress p;
        bool finished = false;
        in >> p.files >> p.dirs >> p.bytes >> p.errors >> p.unreadableDirs >> finished;
        in.get();
        std::getline(in, p.currentPath);
        if (finished) {
            p.finishedAt = std::chrono::system_clock::now();
        }
        o.reports.push_back(p);
    }
    Facts f;
    while (in >> f.isDirectory >> f.size >> f.logicalSize >> f.fileCount >> f.dirCount >> f.ownSize >> f.ownFileCount >>
           f.smallFileBytes >> f.smallFileCount >> f.children >> f.mtimeSec >> f.mtimeNsec >> f.isUnreadable >>
           f.isPackage >> f.isUnenterable >> f.holdsUnreadContent >> f.device >> f.inode) {
        in.get();
        std::string path;
        std::getline(in, path);
        o.nodes[path] = f;
    }
    return o;
}

// The tree a scan described, made again from what travelled back (names without a line break):
// every node with the counters, flags and identity the scan gave it, finalized as the scanner
// leaves a tree.
inline FileNode::Ptr treeOf(const ScanOutcome& scanned) {
    if (!scanned.hasTree || scanned.nodes.empty()) {
        return nullptr;
    }
    // By path, a folder comes before everything it holds; the first is the root.
    const std::string& rootPath = scanned.nodes.begin()->first;
    std::map<std::string, FileNode::Ptr> made;
    for (const auto& [path, f] : scanned.nodes) {
        const std::size_t slash = path.rfind('/');
        const std::string name = path == rootPath ? path : path.substr(slash + 1);
        FileNode::Ptr node;
        if (f.isDirectory) {
            node = FileNode::makeDirectory(name);
            node->ownSize = f.ownSize;
            node->ownFileCount = f.ownFileCount;
            node->smallFileBytes = f.smallFileBytes;
            node->smallFileCount = f.smallFileCount;
            node->logicalSize = f.logicalSize;
            node->isUnreadable = f.isUnreadable;
            node->isUnenterable = f.isUnenterable;
            node->isPackage = f.isPackage;
        } else {
            std::optional<FileNode::TimePoint> modified;
            if (f.mtimeNsec >= 0) {
                modified = FileNode::TimePoint(f.mtimeSec, f.mtimeNsec);
            }
            node = FileNode::makeFile(name, f.size, f.logicalSize, modified);
        }
        node->setIdentity({f.device, f.inode});
        if (path != rootPath) {
            made.at(slash == 0 ? std::string("/") : path.substr(0, slash))->append(node);
        }
        made.emplace(path, node);
    }
    FileNode::Ptr root = made.at(rootPath);
    root->finalizeTree();
    return root;
}

// Every node of a tree with what a node reads, in children order, each with its full path.
inline std::string describe(const FileNode::Ptr& tree) {
    return serialize(tree, {});
}

} // namespace qnt::test
