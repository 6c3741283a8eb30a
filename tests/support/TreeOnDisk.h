#pragma once

// A tree the state edited, held against the disk: a fresh scan of the same folder by the program's
// own scanner, du and find.

#include "engine/DiskScanner.h"
#include "model/FileNode.h"
#include "model/FileNodeHardLinks.h"
#include "platform/FileIdentity.h"
#include "platform/Process.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace qnt::test {

// The blocks of every file below root that has several names, by its identity: what a folder's
// figure leaves out when the tree charges such a file to a name elsewhere.
inline std::unordered_map<FileIdentity, std::int64_t, FileIdentityHash> linkedFilesBelow(const std::string& root) {
    namespace fs = std::filesystem;
    std::unordered_map<FileIdentity, std::int64_t, FileIdentityHash> linked;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && status.st_nlink > 1) {
            linked.emplace(FileIdentity::of(status), static_cast<std::int64_t>(status.st_blocks) * 512);
        }
    }
    return linked;
}

// What a tree says of one folder. Which of a file's names carries its blocks follows the order in
// which the file system lists names, which nothing but a walk can know, so a folder's bytes are
// taken as if it were measured alone: its own, and those of each file it holds a name of that the
// tree charges to a name outside it.
struct FolderFigures {
    std::int64_t bytesAlone = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool atLeast = false;
    bool unread = false;
    bool operator==(const FolderFigures&) const = default;
};

struct TreeFigures {
    std::map<std::string, FolderFigures> folders;
    // The files shown on their own, but for those with several names (which name shows one is the
    // file system's order too).
    std::set<std::string> files;
    std::int64_t unreadFolders = 0;
};

inline TreeFigures figuresOf(const FileNode::Ptr& root,
                             const std::unordered_map<FileIdentity, std::int64_t, FileIdentityHash>& linked) {
    TreeFigures figures;
    std::vector<std::pair<FileNode::Ptr, std::string>> stack{{root, root->path()}};
    while (!stack.empty()) {
        auto [node, path] = std::move(stack.back());
        stack.pop_back();
        if (!node->isDirectory) {
            if (!linked.contains({node->device, node->inode})) {
                figures.files.insert(path);
            }
            continue;
        }
        FolderFigures folder{node->size, node->fileCount, node->dirCount, node->holdsUnreadContent,
                             node->contentUnread()};
        if (root->hardLinks) {
            for (const FileIdentity& identity : root->hardLinks->chargedOutside(*node)) {
                const auto it = linked.find(identity);
                folder.bytesAlone += it == linked.end() ? 0 : it->second;
            }
        }
        figures.unreadFolders += folder.unread ? 1 : 0;
        figures.folders.emplace(path, folder);
        for (const auto& child : node->children) {
            std::string below = path;
            FileNode::appendChildName(below, child->name);
            stack.emplace_back(child, std::move(below));
        }
    }
    return figures;
}

inline std::string describe(const FolderFigures& f) {
    std::ostringstream out;
    out << f.bytesAlone << " bytes alone, " << f.files << " files, " << f.folders << " folders"
        << (f.atLeast ? ", at least" : "") << (f.unread ? ", unread" : "");
    return out.str();
}

// Lines of find's listing below root of entries that are (or are not) folders; what it cannot
// read it leaves out, as the scan does.
inline std::int64_t findCount(const std::string& root, bool folders) {
    std::vector<std::string> argv{"find", root, "-mindepth", "1"};
    if (!folders) {
        argv.emplace_back("!");
    }
    argv.insert(argv.end(), {"-type", "d"});
    const ProcessResult listing = Process::run(argv);
    std::int64_t lines = 0;
    std::istringstream in(listing.output);
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

inline std::int64_t duTotal(const std::string& root) {
    // du says what it could not read and still gives the total of the rest.
    return std::strtoll(Process::run({"du", "-s", "--block-size=1", "--", root}).output.c_str(), nullptr, 10);
}

// Where the folder's own figures do not add up: its size and counts are its own and its children's.
inline std::string sumsThatDisagree(const FileNode::Ptr& top) {
    std::vector<FileNode::Ptr> stack{top};
    while (!stack.empty()) {
        const FileNode::Ptr node = stack.back();
        stack.pop_back();
        if (!node->isDirectory) {
            continue;
        }
        std::int64_t bytes = node->ownSize;
        std::int64_t files = node->ownFileCount;
        std::int64_t dirs = 0;
        bool atLeast = node->contentUnread();
        for (const auto& child : node->children) {
            bytes += child->size;
            files += child->fileCount;
            dirs += child->isDirectory ? child->dirCount + 1 : 0;
            atLeast = atLeast || (child->isDirectory && child->holdsUnreadContent);
            stack.push_back(child);
        }
        if (bytes != node->size || files != node->fileCount || dirs != node->dirCount ||
            atLeast != node->holdsUnreadContent) {
            return node->path() + ": its figures are not its own and its children's";
        }
    }
    return {};
}

// The first way in which the edited tree (and the count of unread folders the banner shows, when
// given) differs from the disk under root; empty when it does not.
inline std::string differenceFromDisk(const FileNode::Ptr& edited, std::optional<std::int64_t> bannerCount,
                                      std::int64_t threshold) {
    const std::string root = edited->path();
    const ScanCancellation never;
    const FileNode::Ptr fresh = DiskScanner::scan(root, threshold, never, {});
    if (!fresh) {
        return "the fresh scan of " + root + " failed";
    }
    const auto linked = linkedFilesBelow(root);
    const TreeFigures shown = figuresOf(edited, linked);
    const TreeFigures found = figuresOf(fresh, linked);
    // Every folder that differs, so that the deepest shows where the tree went wrong.
    std::string differing;
    for (const auto& [path, figures] : found.folders) {
        const auto it = shown.folders.find(path);
        if (it == shown.folders.end()) {
            differing += "\n  " + path + " is not in the tree (" + describe(figures) + ")";
        } else if (it->second != figures) {
            differing +=
                "\n  " + path + ": the tree says " + describe(it->second) + ", a fresh scan " + describe(figures);
        }
    }
    if (!differing.empty()) {
        return "folders differ:" + differing;
    }
    for (const auto& [path, figures] : shown.folders) {
        if (!found.folders.contains(path)) {
            return path + " is in the tree but not on the disk";
        }
    }
    for (const auto* files : {&shown.files, &found.files}) {
        for (const std::string& path : *files) {
            if (!shown.files.contains(path) || !found.files.contains(path)) {
                return path + (files == &shown.files ? " is shown as a file the disk does not show so"
                                                     : " is a file the tree does not show");
            }
        }
    }
    if (bannerCount && *bannerCount != found.unreadFolders) {
        return "the banner counts " + std::to_string(*bannerCount) + " unread folders, a fresh scan " +
               std::to_string(found.unreadFolders);
    }
    const std::int64_t du = duTotal(root);
    const std::int64_t folders = findCount(root, true);
    const std::int64_t files = findCount(root, false);
    if (edited->size != du || edited->dirCount != folders || edited->fileCount != files) {
        return "the root says " + std::to_string(edited->size) + " bytes, " + std::to_string(edited->dirCount) +
               " folders, " + std::to_string(edited->fileCount) + " files; du " + std::to_string(du) + ", find " +
               std::to_string(folders) + " folders, " + std::to_string(files) + " files";
    }
    return sumsThatDisagree(edited);
}

} // namespace qnt::test
