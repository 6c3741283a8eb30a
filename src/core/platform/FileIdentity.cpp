#include "platform/FileIdentity.h"

#include <cerrno>
#include <sys/stat.h>

namespace qnt {

FileIdentity FileIdentity::of(const struct stat& status) noexcept {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileStamp FileStamp::of(const struct stat& status) noexcept {
    return {FileIdentity::of(status), static_cast<std::int64_t>(status.st_size), modificationOf(status)};
}

std::int64_t FileStamp::modificationOf(const struct stat& status) noexcept {
    const auto nanoseconds = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1'000'000'000u +
                             static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
    return static_cast<std::int64_t>(nanoseconds);
}

std::optional<FileStamp> FileStamp::atPath(const std::string& path, bool* exists) {
    struct stat status {};
    const bool found = ::lstat(path.c_str(), &status) == 0;
    if (exists != nullptr) {
        // A name that cannot be examined for another reason than its absence is there.
        *exists = found || (errno != ENOENT && errno != ENOTDIR);
    }
    if (!found || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return of(status);
}

} // namespace qnt
