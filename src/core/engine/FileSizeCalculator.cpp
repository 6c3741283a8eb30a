#include "engine/FileSizeCalculator.h"

#include "engine/FolderWalk.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using FolderWalk::Entry;
using FolderWalk::Kind;

// Sums a folder on the caller's thread. A folder counts (in dirs and with its own blocks) once
// it could be opened; one that cannot is only an error.
class Totals {
public:
    using Context = std::int64_t; // the folder entry's own allocated bytes
    struct Worker {};

    FileSizeResult result;

    std::optional<Context> enter(const Context&, const Entry& entry, std::string_view, Worker&) {
        return FolderWalk::allocatedSize(entry);
    }
    void entry(const Context&, const Entry& entry, std::string_view, Worker&) {
        if (entry.kind == Kind::unreadableStatus) {
            ++result.errors;
            return;
        }
        // Regular files, links (their own blocks, as du counts them) and other kinds alike: a
        // further name of a multiply-linked file is a file without bytes.
        ++result.files;
        const std::int64_t bytes = FolderWalk::allocatedSize(entry);
        if (entry.nlink <= 1) {
            result.bytes += bytes;
            return;
        }
        const auto [at, first] = m_linked.try_emplace(entry.identity, result.linked.size());
        if (first) {
            result.bytes += bytes;
            result.linked.push_back({entry.identity, bytes, entry.nlink, 0});
        }
        ++result.linked[at->second].names;
    }
    void opened(const Context& ownBytes, Worker&) {
        ++result.dirs;
        result.bytes += ownBytes;
    }
    void unreadable(const Context&, Worker&) { ++result.errors; }
    void brokenListing(const Context&, Worker&) { ++result.errors; }

private:
    std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> m_linked;
};

// Shares a folder's bytes out among the folders and files a tree shows of it.
class Shares {
public:
    struct Context {
        std::size_t folder = 0; // the nearest shown folder at or above
        std::string relative;   // this folder's path below the measured one
        std::int64_t ownBytes = 0;
    };
    struct Worker {};

    Shares(std::string path, const std::vector<std::string>& folders, const std::vector<std::string>& files,
           const std::vector<FileIdentity>& chargedElsewhere)
        : m_path(std::move(path)), m_top(FileAttributes::of(AT_FDCWD, m_path)),
          m_elsewhere(chargedElsewhere.begin(), chargedElsewhere.end()) {
        sizes.folders.resize(folders.size());
        sizes.files.resize(files.size());
        for (std::size_t i = 0; i < folders.size(); ++i) {
            m_folders.emplace(folders[i], i);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            m_files.emplace(files[i], i);
        }
    }

    ShownSizes sizes;

    [[nodiscard]] Context rootContext(const Entry& root) const {
        const auto it = m_folders.find(std::string());
        return {it == m_folders.end() ? kNone : it->second, std::string(), FolderWalk::allocatedSize(root)};
    }

    std::optional<Context> enter(const Context& parent, const Entry& entry, std::string_view name, Worker&) {
        Context child{parent.folder, join(parent.relative, name), FolderWalk::allocatedSize(entry)};
        const auto shown = m_folders.find(child.relative);
        if (shown != m_folders.end()) {
            child.folder = shown->second;
        }
        if (!onAnotherMount(entry, child.relative)) {
            return child;
        }
        // Attached there since the scan (a folder holding a mount is never deleted in part): what
        // it shows lies elsewhere, and the deletion did not enter it either. The folder the tree
        // shows there is still found, and counts nothing, as du -x counts it.
        if (shown != m_folders.end()) {
            sizes.folders[shown->second].found = true;
        }
        return std::nullopt;
    }
    void entry(const Context& folder, const Entry& entry, std::string_view name, Worker&) {
        if (entry.kind == Kind::unreadableStatus) {
            return;
        }
        bool counted = true;
        if (entry.nlink > 1) {
            const bool first = m_linked.insert(entry.identity).second;
            if (first) {
                sizes.linked.push_back(entry.identity);
            }
            counted = first && !m_elsewhere.contains(entry.identity);
        }
        const std::int64_t bytes = counted ? FolderWalk::allocatedSize(entry) : 0;
        if (entry.kind == Kind::file) {
            if (const auto it = m_files.find(join(folder.relative, name)); it != m_files.end()) {
                sizes.files[it->second] = {true, bytes, FolderWalk::logicalSize(entry)};
                return;
            }
        }
        if (folder.folder == kNone) {
            return;
        }
        ShownSizes::Folder& into = sizes.folders[folder.folder];
        into.ownBytes += bytes;
        into.smallFileBytes += bytes;
        into.logicalBytes += entry.kind == Kind::file ? FolderWalk::logicalSize(entry) : 0;
        ++into.ownFiles;
    }
    void opened(const Context& folder, Worker&) {
        if (folder.folder == kNone) {
            return;
        }
        ShownSizes::Folder& into = sizes.folders[folder.folder];
        into.ownBytes += folder.ownBytes;
        const auto it = m_folders.find(folder.relative);
        if (it != m_folders.end() && it->second == folder.folder) {
            into.found = true;
        }
    }
    void unreadable(const Context& folder, Worker& worker) { opened(folder, worker); }
    void brokenListing(const Context&, Worker&) {}

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    static std::string join(const std::string& folder, std::string_view name) {
        return folder.empty() ? std::string(name) : folder + '/' + std::string(name);
    }
    // Whether the folder entry at relative lies on another mount than the measured folder, as the
    // removal walk tells it (a bind mount of the same file system included). Only a folder that
    // the kernel marks as a mount's root, or that has another device, is looked at again.
    [[nodiscard]] bool onAnotherMount(const Entry& entry, const std::string& relative) const {
        if (!m_top || (!entry.mountRoot && entry.identity.device == m_top->device)) {
            return false;
        }
        const auto attributes = FileAttributes::of(AT_FDCWD, PathUtils::appending(m_path, relative));
        return attributes ? m_top->isOtherMount(*attributes) : entry.identity.device != m_top->device;
    }

    std::string m_path;
    std::optional<FileAttributes> m_top;
    std::unordered_map<std::string, std::size_t> m_folders;
    std::unordered_map<std::string, std::size_t> m_files;
    std::unordered_set<FileIdentity, FileIdentityHash> m_linked;
    const std::unordered_set<FileIdentity, FileIdentityHash> m_elsewhere;
};

} // namespace

ShownSizes FileSizeCalculator::measureShown(const std::string& rawPath, const std::vector<std::string>& folders,
                                            const std::vector<std::string>& files,
                                            const std::vector<FileIdentity>& chargedElsewhere) {
    const std::string path = PathUtils::standardize(rawPath);
    Shares shares(path, folders, files, chargedElsewhere);
    Entry root;
    if (!FolderWalk::examine(AT_FDCWD, path.c_str(), root) || root.kind != Kind::directory) {
        return std::move(shares.sizes);
    }
    FolderWalk::Walk<Shares> walk(shares, 1);
    (void)walk.run(path, root, shares.rootContext(root));
    return std::move(shares.sizes);
}

FileSizeResult FileSizeCalculator::measure(const std::string& rawPath) {
    const std::string path = PathUtils::standardize(rawPath);
    struct stat followed {};
    if (::stat(path.c_str(), &followed) != 0) {
        return {};
    }
    Entry root;
    if (!FolderWalk::examine(AT_FDCWD, path.c_str(), root)) {
        return {.bytes = 0, .files = 0, .dirs = 0, .errors = 1, .linked = {}};
    }
    if (root.kind != Kind::directory) {
        // A single item, or a link (even one to a folder): never followed, its own blocks only.
        FileSizeResult single{
            .bytes = FolderWalk::allocatedSize(root), .files = 1, .dirs = 0, .errors = 0, .linked = {}};
        if (root.nlink > 1) {
            single.linked.push_back({root.identity, single.bytes, root.nlink, 1});
        }
        return single;
    }
    Totals totals;
    FolderWalk::Walk<Totals> walk(totals, 1);
    (void)walk.run(path, root, FolderWalk::allocatedSize(root));
    return totals.result;
}

} // namespace qnt
