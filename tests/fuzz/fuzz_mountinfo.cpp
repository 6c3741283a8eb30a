// The mount table carries names the user or a device chose (a mount point, a bound folder, a
// label): reading it must never crash, every mount read must name an absolute place without a NUL
// byte, a mount point written back as the table writes it must read the same, and the questions
// asked of the table (which mount holds a path, where else it shows) must answer for any of them.
#include "platform/MountTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<qnt::Mount> mounts = qnt::MountTable::parse(text);
    for (const qnt::Mount& mount : mounts) {
        if (mount.mountPoint.empty() || mount.mountPoint.front() != '/' ||
            mount.mountPoint.find('\0') != std::string::npos || mount.root.find('\0') != std::string::npos) {
            std::abort();
        }
        const std::string line = std::to_string(mount.id) + " 1 " + mount.device + " " +
                                 qnt::MountTable::encoded(mount.root) + " " +
                                 qnt::MountTable::encoded(mount.mountPoint) + " rw - ext4 /dev/x rw\n";
        const std::vector<qnt::Mount> again = qnt::MountTable::parse(line);
        if (again.size() != 1 || again.front().mountPoint != mount.mountPoint || again.front().root != mount.root) {
            std::abort(); // a mount point read from the table must read the same written back
        }
        const std::string inside = mount.mountPoint + "/x";
        (void)qnt::MountTable::holding(mounts, inside);
        (void)qnt::MountTable::isMountPoint(mounts, mount.mountPoint);
        (void)qnt::MountTable::mountedAtOrBelow(mounts, mount.mountPoint);
        (void)qnt::MountTable::samePlaceElsewhere(mounts, mount, inside);
        (void)qnt::MountTable::showingInside(mounts, mount, mount.mountPoint);
    }
    return 0;
}
