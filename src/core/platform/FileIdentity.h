#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// One state of one regular file: which file it is, its length, its modification time and its
// change time. A write, a truncation or another file put in a name's place gives another stamp,
// also a write that keeps the length and puts the modification time back (the kernel moves the
// change time on every change, and nobody can set it back).
struct FileStamp {
    FileIdentity identity;
    std::int64_t length = 0;
    // Nanoseconds since the epoch (wrapping far outside the years 1678 to 2262: still told apart).
    std::int64_t modified = 0;
    std::int64_t changed = 0; // the same for the change time

    [[nodiscard]] static FileStamp of(const struct stat& status) noexcept;
    [[nodiscard]] static std::int64_t modificationOf(const struct stat& status) noexcept;
    [[nodiscard]] static std::int64_t changeOf(const struct stat& status) noexcept;
    // The stamp of the regular file the path names, the last component not followed: nothing
    // when there is none (missing, a link, a folder, a pipe, a device) or it cannot be examined.
    // exists, when given, tells whether the path names anything at all. Any length of path.
    [[nodiscard]] static std::optional<FileStamp> atPath(const std::string& path, bool* exists = nullptr);
    bool operator==(const FileStamp&) const = default;
};

// Which item a name led to when it was looked at: the file itself (device and inode) and whether
// it was a folder, a symbolic link or any other file. Inode numbers are given out again once a
// file is gone; the kind keeps a folder made since apart from the file that had the number.
struct ItemIdentity {
    enum class Kind : std::uint8_t { file, folder, link };

    FileIdentity file;
    Kind kind = Kind::file;

    [[nodiscard]] static ItemIdentity of(const struct stat& status) noexcept;
    // The item at path (of any length), the last component not followed; nothing when it cannot
    // be examined.
    [[nodiscard]] static std::optional<ItemIdentity> atPath(const std::string& path);
    bool operator==(const ItemIdentity&) const = default;
};

// A file with several hard links met by a measurement: its blocks, its link count and how many of
// its names the measured item holds. What a sum over several items counts once, and what deleting
// them frees only when they hold every name.
struct LinkedFile {
    FileIdentity identity;
    std::int64_t bytes = 0;
    std::uint64_t links = 0;
    std::uint64_t names = 0;

    bool operator==(const LinkedFile&) const = default;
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
