#include "engine/FileSizeCalculator.h"

#include "engine/FolderWalk.h"
#include "platform/FileAttributes.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Shares a folder's bytes out among the folders and files a tree shows of it. A walked item is
// matched to the tree by the shown folder it lies in and its name, so each level of the walk keeps
// an index and its own name, never a path.
class Shares {
public:
    struct Context {
        std::size_t folder = 0; // the nearest shown folder at or above
        bool shown = false;     // this folder is that one
        std::int64_t ownBytes = 0;
        // The folder above, whose walk outlasts this one's, and this folder's name in it; none for
        // the measured folder.
        const Context* up = nullptr;
        std::string name;
    };
    struct Worker {};

    Shares(std::string path, const ShownShape& shape, const std::vector<FileIdentity>& chargedElsewhere)
        : m_path(std::move(path)), m_top(FileAttributes::of(AT_FDCWD, m_path)),
          m_elsewhere(chargedElsewhere.begin(), chargedElsewhere.end()) {
        sizes.folders.resize(shape.folders.size());
        sizes.files.resize(shape.files.size());
        for (std::size_t i = 1; i < shape.folders.size(); ++i) {
            m_folders.emplace(Place{shape.folders[i].folder, shape.folders[i].name}, i);
        }
        for (std::size_t i = 0; i < shape.files.size(); ++i) {
            m_files.emplace(Place{shape.files[i].folder, shape.files[i].name}, i);
        }
    }

    ShownSizes sizes;

    [[nodiscard]] Context rootContext(const Entry& root) const {
        const bool shown = !sizes.folders.empty();
        return {shown ? 0 : kNone, shown, FolderWalk::allocatedSize(root), nullptr, std::string()};
    }

    std::optional<Context> enter(const Context& parent, const Entry& entry, std::string_view name, Worker&) {
        Context child{parent.folder, false, FolderWalk::allocatedSize(entry), &parent, std::string(name)};
        if (parent.shown) {
            if (const auto it = m_folders.find(Place{parent.folder, name}); it != m_folders.end()) {
                child.folder = it->second;
                child.shown = true;
            }
        }
        if (!onAnotherMount(entry, child)) {
            return child;
        }
        // Attached there since the scan (a folder holding a mount is never deleted in part): what
        // it shows lies elsewhere, and the deletion did not enter it either. The folder the tree
        // shows there is still found, and counts nothing, as du -x counts it.
        if (child.shown) {
            sizes.folders[child.folder].found = true;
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
        if (entry.kind == Kind::file && folder.shown) {
            if (const auto it = m_files.find(Place{folder.folder, name}); it != m_files.end()) {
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
        if (folder.shown) {
            into.found = true;
        }
    }
    void unreadable(const Context& folder, Worker& worker) { opened(folder, worker); }
    void brokenListing(const Context&, Worker&) {}

private:
    static constexpr std::size_t kNone = SIZE_MAX;
    // A name in a shown folder; the name is the shape's, which outlives the walk.
    struct Place {
        std::size_t folder;
        std::string_view name;
        bool operator==(const Place&) const = default;
    };
    struct PlaceHash {
        std::size_t operator()(const Place& place) const noexcept {
            return std::hash<std::string_view>()(place.name) ^ (place.folder * 0x9e3779b97f4a7c15ULL);
        }
    };
    // Whether the folder entry of child lies on another mount than the measured folder, as the
    // removal walk tells it (a bind mount of the same file system included). Only a folder that
    // the kernel marks as a mount's root, or that has another device, is looked at again: its
    // path is then put together from the folders above, which no other folder needs.
    [[nodiscard]] bool onAnotherMount(const Entry& entry, const Context& child) const {
        if (!m_top || (!entry.mountRoot && entry.identity.device == m_top->device)) {
            return false;
        }
        std::vector<std::string_view> names;
        for (const Context* step = &child; step->up != nullptr; step = step->up) {
            names.push_back(step->name);
        }
        std::string path = m_path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            path = PathUtils::appending(path, *it);
        }
        const auto attributes = FileAttributes::of(AT_FDCWD, path);
        return attributes ? m_top->isOtherMount(*attributes) : entry.identity.device != m_top->device;
    }

    std::string m_path;
    std::optional<FileAttributes> m_top;
    std::unordered_map<Place, std::size_t, PlaceHash> m_folders;
    std::unordered_map<Place, std::size_t, PlaceHash> m_files;
    std::unordered_set<FileIdentity, FileIdentityHash> m_linked;
    const std::unordered_set<FileIdentity, FileIdentityHash> m_elsewhere;
};

} // namespace

ShownSizes FileSizeCalculator::measureShown(const std::string& rawPath, const ShownShape& shape,
                                            const std::vector<FileIdentity>& chargedElsewhere) {
    const std::string path = PathUtils::standardize(rawPath);
    Shares shares(path, shape, chargedElsewhere);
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
