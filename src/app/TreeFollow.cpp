#include "app/TreeFollow.h"

#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

namespace qnt::TreeFollow {

namespace {

using Name = TreeFollowPlan::Name;

// The file an entry is, as a scan would note it.
FileNode::FoundFile foundFile(std::string name, const struct stat& status) {
    FileNode::FoundFile file;
    file.name = std::move(name);
    file.kind = S_ISREG(status.st_mode)   ? FileNode::FoundFile::Kind::regular
                : S_ISLNK(status.st_mode) ? FileNode::FoundFile::Kind::link
                                          : FileNode::FoundFile::Kind::other;
    file.size = std::max<std::int64_t>(static_cast<std::int64_t>(status.st_blocks) * 512, 0);
    file.logicalSize = file.kind == FileNode::FoundFile::Kind::link ? 0 : static_cast<std::int64_t>(status.st_size);
    file.modifiedAt = FileTime(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    file.identity = FileIdentity::of(status);
    file.links = status.st_nlink;
    return file;
}

// A folder whose scan could not even begin (it cannot be listed): the scan's note of such a
// folder, its own entry's blocks and nothing below.
FileNode::Ptr unlistedFolder(const std::string& path, const struct stat& status) {
    auto node = FileNode::makeDirectory(path);
    node->isUnreadable = true;
    node->ownSize = std::max<std::int64_t>(static_cast<std::int64_t>(status.st_blocks) * 512, 0);
    node->logicalSize = static_cast<std::int64_t>(status.st_size);
    node->setIdentity(FileIdentity::of(status));
    node->finalizeTree();
    return node;
}

} // namespace

Places::Places(const FileNode::Ptr& root)
    : m_path(root ? root->name : std::string()), m_real(root ? realPath(root->name) : std::string()),
      m_mounts(root ? MountTable::current() : std::nullopt) {}

void Places::reread() {
    if (!m_path.empty()) {
        m_mounts = MountTable::current();
        m_lastFolder.clear();
    }
}

std::string Places::realPlaceOf(const std::string& path) const {
    std::string folder = PathUtils::deletingLastComponent(path);
    if (folder != m_lastFolder || m_lastFolder.empty()) {
        m_lastFolderReal = realPath(folder);
        m_lastFolder = std::move(folder);
    }
    return m_lastFolderReal.empty() ? path : PathUtils::appending(m_lastFolderReal, PathUtils::lastComponent(path));
}

std::optional<std::string> Places::fromReal(const std::string& place) const {
    if (!m_real.empty() && m_real != m_path && PathUtils::isSameOrBelow(place, m_real)) {
        std::string rest = place.substr(m_real.size());
        if (m_real == "/" && !rest.empty()) {
            rest.insert(rest.begin(), '/');
        }
        return rest.empty() ? m_path : (m_path == "/" ? rest : m_path + rest);
    }
    return PathUtils::isSameOrBelow(place, m_path) ? std::optional(place) : std::nullopt;
}

std::vector<PlaceName> Places::namesOf(const std::string& path) const {
    std::vector<PlaceName> names;
    if (m_path.empty()) {
        return names;
    }
    const auto add = [&](const std::optional<std::string>& name, bool asked, const std::string& real) {
        if (!name || !PathUtils::isSameOrBelow(*name, m_path) ||
            std::any_of(names.begin(), names.end(), [&](const PlaceName& known) { return known.path == *name; })) {
            return;
        }
        names.push_back({*name, asked, m_mounts && MountTable::isMountPoint(*m_mounts, real)});
    };
    const std::string real = realPlaceOf(path);
    add(path, true, real);
    add(fromReal(real), false, real);
    if (const Mount* mount = m_mounts ? MountTable::holding(*m_mounts, real) : nullptr) {
        for (const std::string& elsewhere : MountTable::samePlaceElsewhere(*m_mounts, *mount, real)) {
            add(fromReal(elsewhere), false, elsewhere);
        }
        // A mount that shows a folder inside the item shows what a removal of it leaves there.
        for (const std::string& inside : MountTable::showingInside(*m_mounts, *mount, real)) {
            add(fromReal(inside), false, inside);
        }
    }
    return names;
}

bool Places::twins() const {
    if (!m_mounts || m_real.empty()) {
        return false;
    }
    std::vector<std::string> devices;
    if (const Mount* top = MountTable::holding(*m_mounts, m_real)) {
        devices.push_back(top->device);
    }
    for (const Mount& mount : *m_mounts) {
        if (mount.covered || mount.mountPoint == m_real || !PathUtils::isSameOrBelow(mount.mountPoint, m_real)) {
            continue;
        }
        if (std::find(devices.begin(), devices.end(), mount.device) != devices.end()) {
            return true;
        }
        devices.push_back(mount.device);
    }
    return false;
}

std::optional<Reach> reach(const FileNode::Ptr& root, const std::string& path) {
    if (!root) {
        return std::nullopt;
    }
    const std::string& rootPath = root->name;
    std::string_view rest;
    if (path == rootPath) {
        return Reach{root, rootPath, {}};
    }
    if (rootPath == "/") {
        if (path.empty() || path.front() != '/') {
            return std::nullopt;
        }
        rest = std::string_view(path).substr(1);
    } else if (path.size() > rootPath.size() && path.compare(0, rootPath.size(), rootPath) == 0 &&
               path[rootPath.size()] == '/') {
        rest = std::string_view(path).substr(rootPath.size() + 1);
    } else {
        return std::nullopt;
    }
    Reach reached{root, rootPath, {}};
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        const auto& children = reached.node->children;
        const auto next = std::find_if(children.begin(), children.end(),
                                       [part](const FileNode::Ptr& child) { return child->name == part; });
        if (next == children.end()) {
            reached.missing = std::string(part);
            return reached;
        }
        reached.node = *next;
        FileNode::appendChildName(reached.nodePath, part);
    }
    return reached;
}

TreeFollowPlan plan(const std::vector<DiskChange>& changes, const FileNode::Ptr& root, std::shared_mutex& guard,
                    std::int64_t threshold, const ScanTree& scan) {
    TreeFollowPlan plan;
    plan.root = root;
    plan.threshold = threshold;
    if (!root || changes.empty()) {
        return plan;
    }
    // The Trash folders the moves made and filled are named as the mounts show them now.
    const Places places(root);
    plan.twins = places.twins();
    std::set<std::pair<const FileNode*, std::string>> taken;
    // The arrival that holds the files come into a folder so far: a move into the Trash brings
    // each item's file and its record, into two folders by turns, and the window takes each
    // folder's files in together.
    std::unordered_map<const FileNode*, std::size_t> filesOf;
    const ScanCancellation never;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const DiskChange& change = changes[i];
        if ((change.gone || change.removedInPart) && !change.names.empty()) {
            plan.places.push_back({i, change.names});
        }
        // What the change brought into being, each where the tree reaches it.
        std::vector<std::string> brought;
        if (change.gone && change.trashedURL) {
            brought.push_back(*change.trashedURL);
            brought.push_back(Trash::infoFileFor(*change.trashedURL));
        }
        if (!change.madeTrashFolders.empty()) {
            // A move that failed after making them leaves them on the disk all the same.
            brought.push_back(change.madeTrashFolders.front());
        }
        for (std::size_t b = 0; b < brought.size(); ++b) {
            std::vector<Name> names = places.namesOf(brought[b]);
            if (b == 0 && change.trashedURL) {
                std::vector<std::string> where;
                for (const Name& name : names) {
                    where.push_back(name.path);
                }
                if (!where.empty()) {
                    plan.trashed.push_back({i, std::move(where)});
                }
            }
            for (const Name& name : names) {
                std::optional<Reach> reached;
                {
                    std::shared_lock lock(guard);
                    reached = reach(root, name.path);
                }
                // Only what the tree does not show yet, below a folder it shows; the first entry
                // missing on the way holds everything the change brought there.
                if (!reached || reached->missing.empty() || !reached->node->isDirectory ||
                    !taken.emplace(reached->node.get(), reached->missing).second) {
                    continue;
                }
                const std::string at = PathUtils::appending(reached->nodePath, reached->missing);
                struct stat status {};
                if (::lstat(at.c_str(), &status) != 0) {
                    continue;
                }
                if (!S_ISDIR(status.st_mode)) {
                    const auto [group, first] = filesOf.try_emplace(reached->node.get(), plan.arrivals.size());
                    if (!first) {
                        plan.arrivals[group->second].files.files.push_back(foundFile(reached->missing, status));
                        continue;
                    }
                }
                TreeFollowPlan::Arrival arrival{reached->node, reached->missing, nullptr, {}};
                if (S_ISDIR(status.st_mode)) {
                    arrival.scanned = scan ? scan(at, threshold, never, {}) : nullptr;
                    // A folder that cannot be listed is what a scan notes of it; one the scan
                    // gave nothing for otherwise is left to a measure of the folder it lies in.
                    if (!arrival.scanned && ::access(at.c_str(), R_OK) != 0 && errno == EACCES) {
                        arrival.scanned = unlistedFolder(at, status);
                    }
                } else {
                    arrival.files.files.push_back(foundFile(reached->missing, status));
                }
                plan.arrivals.push_back(std::move(arrival));
            }
        }
    }
    for (TreeFollowPlan::Arrival& arrival : plan.arrivals) {
        if (!arrival.files.files.empty()) {
            arrival.files = FileNode::madeAhead(std::move(arrival.files.files), threshold);
        }
    }
    return plan;
}

} // namespace qnt::TreeFollow
