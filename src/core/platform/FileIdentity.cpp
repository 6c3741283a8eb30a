#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace qnt {

FileIdentity FileIdentity::of(const struct stat& status) noexcept {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

} // namespace qnt
