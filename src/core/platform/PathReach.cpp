#include "platform/PathReach.h"

#include "platform/PathUtils.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qnt::PathReach {
namespace {

// Folders passed through on the way down are only looked up in, never listed.
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kHeadFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::atomic<bool> openat2Missing{false};

// openat with no link followed anywhere on the relative path (not only at its end); -1 with errno
// ENOSYS where the kernel has no openat2.
int openWithoutLinks(int base, const char* path, int flags) {
    if (openat2Missing.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how {};
    // A link at the end is refused by the resolve flags too (ELOOP), unless O_NOFOLLOW with
    // O_PATH asks for the link itself: never wanted here.
    how.flags = static_cast<std::uint64_t>(flags & ~O_NOFOLLOW);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, base, path, &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) {
        openat2Missing.store(true, std::memory_order_relaxed);
    }
    return static_cast<int>(fd);
}

} // namespace

FileDescriptor openBelow(int base, const std::vector<std::string_view>& components, int lastFlags) {
    lastFlags |= O_DIRECTORY | O_NOFOLLOW;
    if (components.empty()) {
        return FileDescriptor(::openat(base, ".", lastFlags));
    }
    // Pieces of the relative path short enough for one call; each piece but the last leads to a
    // folder that is only passed through.
    FileDescriptor step;
    int from = base;
    std::string piece;
    for (std::size_t i = 0; i < components.size();) {
        const std::size_t first = i;
        piece.clear();
        while (i < components.size() &&
               (piece.empty() || piece.size() + 1 + components[i].size() < static_cast<std::size_t>(PATH_MAX))) {
            if (!piece.empty()) {
                piece += '/';
            }
            piece.append(components[i]);
            ++i;
        }
        const bool last = i == components.size();
        FileDescriptor next(openWithoutLinks(from, piece.c_str(), last ? lastFlags : kPassFlags));
        if (!next.valid() && errno == ENOSYS) {
            // An older kernel: one name at a time, each refused when it is a link.
            for (std::size_t k = first; k < i; ++k) {
                const std::string name(components[k]);
                next.reset(::openat(from, name.c_str(), last && k + 1 == i ? lastFlags : kPassFlags));
                if (!next.valid()) {
                    // O_NOFOLLOW with O_DIRECTORY reports a link as ENOTDIR: told apart, as openat2 does.
                    struct stat entry {};
                    if (errno == ENOTDIR && ::fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(entry.st_mode)) {
                        errno = ELOOP;
                    }
                    return next;
                }
                step = std::move(next);
                from = step.get();
            }
            continue;
        }
        if (!next.valid()) {
            return next;
        }
        step = std::move(next);
        from = step.get();
    }
    return step;
}

Cut cut(std::string_view path) {
    Cut result;
    if (path.size() < static_cast<std::size_t>(PATH_MAX)) {
        result.head = path;
        return result;
    }
    // The last separator that leaves a head the kernel takes; never the leading one, so that the
    // head names a folder below the root.
    std::size_t end = path.rfind('/', static_cast<std::size_t>(PATH_MAX) - 1);
    if (end == std::string_view::npos || end == 0) {
        end = path.find('/', 1);
    }
    result.head = path.substr(0, end == std::string_view::npos ? path.size() : end);
    for (std::size_t at = result.head.size(); at < path.size();) {
        const std::size_t next = path.find('/', at + 1);
        const std::size_t stop = next == std::string_view::npos ? path.size() : next;
        if (stop > at + 1) {
            result.rest.push_back(path.substr(at + 1, stop - at - 1));
        }
        at = stop;
    }
    return result;
}

FileDescriptor openFolderOf(std::string_view path, std::string& name) {
    name = PathUtils::lastComponent(path);
    const std::string folder = PathUtils::deletingLastComponent(path);
    const Cut pieces = cut(folder);
    FileDescriptor head(::open(std::string(pieces.head).c_str(), kHeadFlags));
    if (!head.valid() || pieces.rest.empty()) {
        return head;
    }
    return openBelow(head.get(), pieces.rest, O_PATH | O_CLOEXEC);
}

FileDescriptor openItem(const std::string& path, int flags) {
    if (path.size() < static_cast<std::size_t>(PATH_MAX)) {
        return FileDescriptor(::open(path.c_str(), flags));
    }
    std::string name;
    const FileDescriptor folder = openFolderOf(path, name);
    if (!folder.valid()) {
        return FileDescriptor();
    }
    return FileDescriptor(::openat(folder.get(), name.c_str(), flags));
}

int examineItem(const std::string& path, struct stat& status) {
    if (path.size() < static_cast<std::size_t>(PATH_MAX)) {
        return ::lstat(path.c_str(), &status) == 0 ? 0 : errno;
    }
    std::string name;
    const FileDescriptor folder = openFolderOf(path, name);
    if (!folder.valid()) {
        return errno;
    }
    return ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

} // namespace qnt::PathReach
