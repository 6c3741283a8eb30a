#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

struct stat;

namespace qnt {

// Which file a name leads to: its device and inode number, both kept whole. Folding the device
// into the inode number, as a single 64-bit key would, lets files of two small devices (tmpfs,
// overlay, btrfs subvolumes, all crossed by a walk) share a key.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    [[nodiscard]] static FileIdentity of(const struct stat& status) noexcept;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    [[nodiscard]] std::size_t operator()(const FileIdentity& identity) const noexcept {
        const std::uint64_t h = identity.inode * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h ^ (identity.device + 0x7F4A7C15ULL + (h << 6) + (h >> 2)));
    }
};

// The files a walk has met under more than one hard link, so that each counts once: the first
// name met counts, every later name of the same file does not. A file with a single link is
// always a first sighting and is never stored. Not thread-safe.
class HardLinkSet {
public:
    // True when this name is to be counted: linkCount <= 1, or the file was not met before.
    [[nodiscard]] bool firstSighting(const FileIdentity& identity, std::uint64_t linkCount) {
        return linkCount <= 1 || m_seen.insert(identity).second;
    }

private:
    std::unordered_set<FileIdentity, FileIdentityHash> m_seen;
};

} // namespace qnt
