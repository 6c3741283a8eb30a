#include "platform/FileWriting.h"

#include "platform/FileDescriptor.h"
#include "platform/PathUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt::FileWriting {
namespace {

constexpr int kMaxTemporaryAttempts = 100;

// "<name>.XXXXXX" with six random letters or digits, as mkstemp would make beside the file.
std::string temporaryName(const std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter{0};
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No entropy yet (early boot): a counter and the clock still make names that differ.
        std::uint64_t value = ++counter * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(std::time(nullptr)) ^
                              static_cast<std::uint64_t>(::getpid());
        for (auto& byte : random) {
            byte = static_cast<unsigned char>(value);
            value >>= 8;
        }
    }
    std::string result = name + ".";
    for (unsigned char byte : random) {
        result += letters[byte % (sizeof letters - 1)];
    }
    return result;
}

std::string failure(const std::string& path, const std::string& reason) {
    return path + ": " + reason;
}

constexpr const char* kLinkNotFollowed = "is a symbolic link (not followed)";

// The new file stands in for the one it replaces: the user's group, their mode (a settings file
// they made readable to others stays readable) and, where this process may give it away, their
// owner. The owner first: a change of owner clears the set-id bits the mode then restores.
void takeOverOwnerAndMode(int fd, const struct stat& replaced) {
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid); // a group of this user's own
    }
    (void)::fchmod(fd, replaced.st_mode & 07777);
}

} // namespace

std::optional<std::string> replaceFileContent(const std::string& path, std::string_view bytes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Writing through a link would change a file other than the one named; a pipe would
        // wait for a reader for ever.
        if (S_ISLNK(st.st_mode)) {
            return failure(path, kLinkNotFollowed);
        }
        if (S_ISDIR(st.st_mode)) {
            return failure(path, std::strerror(EISDIR));
        }
        if (!S_ISREG(st.st_mode)) {
            return failure(path, "is not a regular file");
        }
    }
    // Something may take the name between the look and the open: the flags refuse a link and
    // never block on a pipe, and the open file is looked at once more.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        const int error = errno;
        return failure(path, error == ELOOP ? kLinkNotFollowed : std::strerror(error));
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return failure(path, "is not a regular file");
    }
    if (const int error = writeAll(fd.get(), bytes); error != 0) {
        return failure(path, std::strerror(error));
    }
    if (const int error = fd.close(); error != 0) {
        return failure(path, std::strerror(error));
    }
    return std::nullopt;
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int makeFolders(const std::string& path, mode_t mode, std::vector<std::string>* made) {
    if (path.empty()) {
        return ENOENT;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const std::string parent = PathUtils::deletingLastComponent(path);
    if (!parent.empty() && parent != path) {
        if (const int error = makeFolders(parent, mode, made); error != 0) {
            return error;
        }
    }
    if (::mkdir(path.c_str(), mode) != 0) {
        if (errno != EEXIST) {
            return errno;
        }
        // Made by someone else meanwhile: fine, as long as it is a folder.
        if (::stat(path.c_str(), &st) != 0) {
            return errno;
        }
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    if (made != nullptr) {
        made->push_back(path);
    }
    return 0;
}

int writeAtomically(int folderFd, const std::string& name, std::string_view bytes, mode_t mode, Replacing replacing) {
    if (folderFd < 0) {
        return EBADF;
    }
    if (!PathUtils::isSingleComponent(name)) {
        return EINVAL;
    }
    std::string temporary;
    FileDescriptor file;
    for (int attempt = 0; attempt < kMaxTemporaryAttempts && !file.valid(); ++attempt) {
        temporary = temporaryName(name);
        file.reset(::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.valid() && errno != EEXIST) {
            return errno;
        }
    }
    if (!file.valid()) {
        return EEXIST;
    }
    int error = writeAll(file.get(), bytes);
    if (error == 0 && replacing == Replacing::onlyARegularFile) {
        // Looked at as late as can be: a rename puts the file in place of a device node or a
        // pipe as readily as in place of the file that was there.
        struct stat st {};
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            error = S_ISREG(st.st_mode) ? 0 : EEXIST;
            if (error == 0) {
                takeOverOwnerAndMode(file.get(), st);
            }
        } else if (errno != ENOENT) {
            error = errno;
        }
    }
    if (error == 0 && ::fsync(file.get()) != 0) {
        error = errno;
    }
    if (const int closeError = file.close(); error == 0) {
        error = closeError;
    }
    if (error == 0 && ::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return error;
    }
    // The rename is what makes the new content the file's: flushing the folder keeps it across a
    // crash. The content is in place whatever this reports, so its failure is not the write's.
    ::fsync(folderFd);
    return 0;
}

int writeAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) {
        return errno;
    }
    return writeAtomically(folderFd.get(), path.substr(slash == std::string::npos ? 0 : slash + 1), bytes, mode);
}

int rewriteInPlace(int folderFd, const std::string& name, std::string_view bytes) {
    if (!PathUtils::isSingleComponent(name)) {
        return EINVAL;
    }
    // Looked at before it is opened (a device may act on that) and again once open, in case
    // something took the name meanwhile.
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return EEXIST;
    }
    FileDescriptor file(::openat(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        return errno == ELOOP || errno == ENXIO ? EEXIST : errno;
    }
    if (::fstat(file.get(), &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return EEXIST;
    }
    // Written over from the start and only then cut to length, so that the file is never empty
    // on the way.
    int error = writeAll(file.get(), bytes);
    if (error == 0 && ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(file.get()) != 0) {
        error = errno;
    }
    if (const int closeError = file.close(); error == 0) {
        error = closeError;
    }
    return error;
}

// File systems without RENAME_NOREPLACE get the same guarantee: a file gets a second hard link,
// which fails on a taken name, before the old one goes; a folder is renamed over an empty
// placeholder folder made just before, which only an empty folder of our own can be.
int detail::moveByLinkOrPlaceholder(int fromFd, const std::string& fromName, int toFd, const std::string& toName,
                                    bool isFolder) {
    if (isFolder) {
        if (::mkdirat(toFd, toName.c_str(), 0700) != 0) {
            return errno;
        }
        if (::renameat(fromFd, fromName.c_str(), toFd, toName.c_str()) != 0) {
            const int error = errno;
            // Removes the placeholder only while it is still empty.
            ::unlinkat(toFd, toName.c_str(), AT_REMOVEDIR);
            return error;
        }
        return 0;
    }
    if (::linkat(fromFd, fromName.c_str(), toFd, toName.c_str(), 0) != 0) {
        return errno;
    }
    if (::unlinkat(fromFd, fromName.c_str(), 0) != 0) {
        const int error = errno;
        ::unlinkat(toFd, toName.c_str(), 0);
        return error;
    }
    return 0;
}

int moveWithoutReplacing(int fromFd, const std::string& fromName, int toFd, const std::string& toName, bool isFolder) {
    if (::renameat2(fromFd, fromName.c_str(), toFd, toName.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
    return detail::moveByLinkOrPlaceholder(fromFd, fromName, toFd, toName, isFolder);
}

} // namespace qnt::FileWriting
