/*
 * Provides the low-level steps the folder walk relies on: examining one entry through statx
 * without following a link, listing a whole folder through getdents64 into buffers reused between
 * folders, opening folders without following a link at the last name, and sizing the descriptor
 * budget. Each listed name is examined relative to its folder's own descriptor, so no full path is
 * ever built.
 */
#include "engine/FolderWalk.h"

#include "platform/PathReach.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace qnt::FolderWalk {

namespace {

// O_NOFOLLOW makes the open fail on a symbolic link at the last name, O_DIRECTORY on anything that
// is not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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
        // When the mask lacks the mount-root bit the kernel cannot tell, so the folder counts as a
        // mount root and the ancestor check searches the whole chain rather than miss a loop.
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
    // Allocated once at 64 KiB and kept, so later folders reuse it.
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
        // Each record's d_reclen is the step to the next one; the outer loop reads again until
        // getdents64 returns 0.
        for (ssize_t offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(m_buffer.data() + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            Entry e;
            // An entry that fails examination is still reported, with zeroed fields and kind
            // unreadableStatus; EACCES or EPERM also marks it denied.
            if (!examine(fd, name, e)) {
                const int error = errno;
                e = Entry{};
                e.kind = Kind::unreadableStatus;
                e.denied = error == EACCES || error == EPERM;
            }
            const std::size_t length = std::strlen(name);
            // Names are packed into one string and found by offset and length, which stay valid
            // when m_names reallocates, unlike pointers.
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
    return PathReach::openBelow(base, components, kFolderFlags);
}

DescriptorBudget descriptorBudget() {
    // A quarter of what the process may open, the rest left to everything else it does.
    std::size_t limit = 1024;
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
        limit = static_cast<std::size_t>(rl.rlim_cur);
    }
    // For example, a limit of 1024 gives 256, split into 128 pins and 128 anchors; 20000 gives
    // 5000, clamped to 2048; an unlimited limit falls back to 1024.
    const std::size_t total = std::clamp<std::size_t>(limit / 4, 16, 2048);
    return {total / 2, total / 2};
}

} // namespace qnt::FolderWalk
