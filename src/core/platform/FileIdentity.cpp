/*
 * Builds identities and stamps from stat results. The path forms examine the path through
 * PathReach::examineItem, which returns 0 or an errno value.
 */
#include "platform/FileIdentity.h"

#include "platform/PathReach.h"

#include <cerrno>
#include <sys/stat.h>

namespace qnt {

FileIdentity FileIdentity::of(const struct stat& status) noexcept {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

namespace {

std::int64_t nanosecondsOf(const struct timespec& time) noexcept {
    // Unsigned arithmetic makes overflow wrap instead of being undefined. For example, 2 s and 5
    // ns give 2000000005.
    const auto nanoseconds =
        static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(time.tv_nsec);
    return static_cast<std::int64_t>(nanoseconds);
}

} // namespace

FileStamp FileStamp::of(const struct stat& status) noexcept {
    return {FileIdentity::of(status), static_cast<std::int64_t>(status.st_size), modificationOf(status),
            changeOf(status)};
}

std::int64_t FileStamp::modificationOf(const struct stat& status) noexcept {
    return nanosecondsOf(status.st_mtim);
}

std::int64_t FileStamp::changeOf(const struct stat& status) noexcept {
    return nanosecondsOf(status.st_ctim);
}

std::optional<FileStamp> FileStamp::atPath(const std::string& path, bool* exists) {
    struct stat status {};
    const int error = PathReach::examineItem(path, status);
    const bool found = error == 0;
    if (exists != nullptr) {
        // A name that cannot be examined for another reason than its absence is there.
        *exists = found || (error != ENOENT && error != ENOTDIR);
    }
    // Only regular files get a stamp. A final link is examined itself, so it is refused here.
    if (!found || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return of(status);
}

ItemIdentity ItemIdentity::of(const struct stat& status) noexcept {
    // Anything that is neither a folder nor a link, pipes and devices included, counts as a file.
    const Kind kind = S_ISDIR(status.st_mode) ? Kind::folder : S_ISLNK(status.st_mode) ? Kind::link : Kind::file;
    return {FileIdentity::of(status), kind};
}

std::optional<ItemIdentity> ItemIdentity::atPath(const std::string& path) {
    struct stat status {};
    if (PathReach::examineItem(path, status) != 0) {
        return std::nullopt;
    }
    return of(status);
}

} // namespace qnt
