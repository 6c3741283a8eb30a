#include "engine/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace qnt::FolderWalk {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders passed through on the way down are only looked up in, never listed.
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::atomic<bool> openat2Missing{false};

// openat with no link followed anywhere on the relative path (not only at its end).
int openWithoutLinks(int base, const char* path, int flags) {
    if (!openat2Missing.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, base, path, &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) {
            return static_cast<int>(fd);
        }
        openat2Missing.store(true, std::memory_order_relaxed);
    }
    // An older kernel: the path was built from the names a listing just gave, so only a folder
    // replaced by a link since then could lead elsewhere.
    return ::openat(base, path, flags);
}

} // namespace

bool examine(int dirfd, const char* path, Entry& e) {
    constexpr unsigned kWanted =
        STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
    struct statx st {};
    if (::statx(dirfd, path, AT_SYMLINK_NOFOLLOW, kWanted, &st) != 0) {
        return false;
    }
    e.identity = {static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)),
                  static_cast<std::uint64_t>(st.stx_ino)};
    e.blocks = static_cast<std::int64_t>(st.stx_blocks);
    e.size = static_cast<std::int64_t>(st.stx_size);
    e.mtimeSec = static_cast<std::int64_t>(st.stx_mtime.tv_sec);
    e.mtimeNsec = static_cast<std::int64_t>(st.stx_mtime.tv_nsec);
    e.nlink = static_cast<std::uint64_t>(st.stx_nlink);
    if (S_ISDIR(st.stx_mode)) {
        e.kind = Kind::directory;
        e.mountRoot =
            (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0 || (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    } else if (S_ISREG(st.stx_mode)) {
        e.kind = Kind::file;
    } else if (S_ISLNK(st.stx_mode)) {
        e.kind = Kind::symlink;
    } else {
        e.kind = Kind::other;
    }
    return true;
}

bool Listing::read(int fd) {
    m_entries.clear();
    m_names.clear();
    if (m_buffer.empty()) {
        m_buffer.resize(64 * 1024);
    }
    for (;;) {
        const ssize_t n = ::getdents64(fd, m_buffer.data(), m_buffer.size());
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(m_buffer.data() + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            Entry e;
            if (!examine(fd, name, e)) {
                const int error = errno;
                e = Entry{};
                e.kind = Kind::unreadableStatus;
                e.denied = error == EACCES || error == EPERM;
            }
            const std::size_t length = std::strlen(name);
            e.nameOffset = static_cast<std::uint32_t>(m_names.size());
            e.nameLength = static_cast<std::uint32_t>(length);
            m_names.append(name, length);
            m_entries.push_back(e);
        }
    }
}

FileDescriptor openFolder(const std::string& path) {
    return FileDescriptor(::open(path.c_str(), kFolderFlags));
}

FileDescriptor openFolderAt(int parent, const std::string& name) {
    return FileDescriptor(::openat(parent, name.c_str(), kFolderFlags));
}

FileDescriptor openBelow(int base, const std::vector<std::string_view>& components) {
    // Pieces of the relative path short enough for one call; each piece but the last leads to a
    // folder that is only passed through.
    FileDescriptor step;
    int from = base;
    std::string piece;
    for (std::size_t i = 0; i < components.size();) {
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
        FileDescriptor next(openWithoutLinks(from, piece.c_str(), last ? kFolderFlags : kPassFlags));
        if (!next.valid()) {
            return next;
        }
        step = std::move(next);
        from = step.get();
    }
    return step;
}

DescriptorBudget descriptorBudget() {
    // A quarter of what the process may open, the rest left to everything else it does.
    std::size_t limit = 1024;
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        limit = static_cast<std::size_t>(rl.rlim_cur);
    }
    const std::size_t total = std::clamp<std::size_t>(limit / 4, 16, 2048);
    return {total / 2, total / 2};
}

} // namespace qnt::FolderWalk
