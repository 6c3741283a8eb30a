#include "platform/ParentFolder.h"

#include "platform/PathReach.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/param.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt {
namespace {

#ifdef O_PATH
// Only a place to work relative to: no read permission on the folder is needed.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

bool leadsTo(const std::string& path, const struct stat& folder) {
    struct stat st {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 && st.st_dev == folder.st_dev &&
           st.st_ino == folder.st_ino;
}

// What the kernel calls the open folder; empty where it cannot be asked.
std::string kernelPath(int fd) {
#if defined(__linux__)
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(n));
#elif defined(F_GETPATH)
    char buffer[MAXPATHLEN];
    if (::fcntl(fd, F_GETPATH, buffer) != 0) {
        return {};
    }
    return buffer;
#else
    (void)fd;
    return {};
#endif
}

} // namespace

std::string realPath(std::string_view path) {
    char* resolved = ::realpath(std::string(path).c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string realPathOfFolder(int fd, std::string_view fallbackPath) {
    struct stat folder {};
    if (::fstat(fd, &folder) != 0) {
        return {};
    }
    if (std::string path = kernelPath(fd); leadsTo(path, folder)) {
        return path;
    }
    if (fallbackPath.empty()) {
        return {};
    }
    std::string path = realPath(fallbackPath);
    return leadsTo(path, folder) ? path : std::string();
}

ParentFolder ParentFolder::open(std::string_view path) {
    ParentFolder result;
    const std::string name = PathUtils::lastComponent(path);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos || name.empty() ||
        name == "/" || name == "." || name == "..") {
        result.m_error = EINVAL;
        return result;
    }
    const std::string parent = PathUtils::deletingLastComponent(path);
    // Past the kernel's limit the folder is reached from the longest leading part it takes, with
    // no link followed after that part: its real path is then that part's, with the names walked.
    const PathReach::Cut pieces = PathReach::cut(parent);
    const std::string head(pieces.head);
    result.m_folder.reset(::open(head.c_str(), kFolderFlags));
    if (!result.m_folder.valid()) {
        result.m_error = errno;
        return result;
    }
    result.m_realPath = realPathOfFolder(result.m_folder.get(), head);
    if (!pieces.rest.empty() && !result.m_realPath.empty()) {
        FileDescriptor below = PathReach::openBelow(result.m_folder.get(), pieces.rest, kFolderFlags);
        if (!below.valid()) {
            result.m_error = errno;
            result.m_folder.reset();
            result.m_realPath.clear();
            return result;
        }
        result.m_folder = std::move(below);
        std::string& real = result.m_realPath;
        real.reserve(real.size() + parent.size() - head.size());
        for (std::string_view name : pieces.rest) {
            if (real.back() != '/') {
                real += '/';
            }
            real.append(name);
        }
    }
    if (result.m_realPath.empty()) {
        // Removed or moved while being looked at: nothing can be decided about this place.
        result.m_folder.reset();
        result.m_error = EAGAIN;
        return result;
    }
    result.m_name = name;
    return result;
}

std::string ParentFolder::itemPath() const {
    return PathUtils::appending(m_realPath, m_name);
}

} // namespace qnt
