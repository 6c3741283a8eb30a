#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qnt {

// What the kernel tells of one file beyond its type and size: the mount it lies on, and the flags
// that stop everyone, the administrator included, from removing or moving it.
struct FileAttributes {
    std::uint64_t device = 0; // st_dev, major and minor together
    long long mountId = 0;    // the kernel's mount id; 0 where it cannot tell
    bool mountRoot = false;   // the file is where a mount is attached (false where that cannot be told)
    bool immutable = false;   // chattr +i
    bool appendOnly = false;  // chattr +a

    // The entry name inside the open folder dirFd (a final link is not followed), or that folder
    // itself for an empty name. Nothing when it cannot be looked at. Never sets off an automount.
    [[nodiscard]] static std::optional<FileAttributes> of(int dirFd, const std::string& name);

    // Whether other, met below this file, lies on another mount: it is where a mount is attached,
    // or has another mount id; where the ids are not known, another device. (A bind mount keeps
    // the device; a subvolume has a device of its own on the same mount.)
    [[nodiscard]] bool isOtherMount(const FileAttributes& other) const {
        if (other.mountRoot) {
            return true;
        }
        if (mountId != 0 && other.mountId != 0) {
            return other.mountId != mountId;
        }
        return other.device != device;
    }

    // Whether another mount is attached at the entry name inside the open folder dirFd, as the
    // kernel tells it; false where either cannot be looked at.
    [[nodiscard]] static bool mountedAt(int dirFd, const std::string& name) {
        const auto entry = of(dirFd, name);
        const auto folder = of(dirFd, "");
        return entry && folder && folder->isOtherMount(*entry);
    }
};

} // namespace qnt
