/*
 * Provides test helpers that mount a bind, a tmpfs or an overlay file system at a target and
 * detach it when the object is destroyed, plus a helper that runs trash-list under a chosen home.
 * Each mount constructor first moves the process into a private mount namespace, set up once, and
 * then mounts. On success it calls mounted(), which clears the reason and opens the target as an
 * O_PATH descriptor. On failure m_reason says why, and the target is left unmounted. The
 * destructor detaches through that descriptor, or through the path when it has none.
 */
#include "TrashMounts.h"

#include "TestSupport.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qnt::test {
namespace {

std::string privateMountNamespace() {
    // The static is set up once per process, so unshare runs only once and every later caller gets
    // the same answer. An empty string means the namespace is ready.
    static const std::string reason = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of its own (unshare: ") + std::strerror(errno) + ")";
        }
        // Shared propagation would carry the test's mounts back to the system's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("mounts cannot be made private (") + std::strerror(errno) + ")";
        }
        return std::string();
    }();
    return reason;
}

} // namespace

ScopedMount::~ScopedMount() {
    if (!ok()) {
        return;
    }
    // Detaching through /proc/self/fd names the very mount opened in mounted(), even if something
    // was later mounted over the path. If that fails, or there is no descriptor, the path is
    // detached instead. MNT_DETACH succeeds even while the mount is busy.
    const std::string self = "/proc/self/fd/" + std::to_string(m_root);
    if (m_root < 0 || ::umount2(self.c_str(), MNT_DETACH) != 0) {
        ::umount2(m_target.c_str(), MNT_DETACH);
    }
    if (m_root >= 0) {
        ::close(m_root);
    }
}

void ScopedMount::mounted() {
    m_reason.clear();
    // If open fails, m_root stays below zero and the destructor falls back to the target path.
    m_root = ::open(m_target.c_str(), O_PATH | O_CLOEXEC);
}

BindMount::BindMount(const std::string& source, const std::string& target, bool readOnly) : ScopedMount(target) {
    if (const std::string reason = privateMountNamespace(); !reason.empty()) {
        m_reason = "bind mounts are not permitted here: " + reason;
        return;
    }
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_reason = std::string("bind mounts are not permitted here: ") + std::strerror(errno);
        return;
    }
    // A bind mount ignores read-only on creation, so a second remount with MS_BIND applies it. If
    // that fails, the bind is detached so that no writable mount stays behind.
    if (readOnly && ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_reason = std::string("a bind mount cannot be made read-only here: ") + std::strerror(errno);
        ::umount2(target.c_str(), MNT_DETACH);
        return;
    }
    mounted();
}

MemoryMount::MemoryMount(const std::string& target, const std::string& options) : ScopedMount(target) {
    if (const std::string reason = privateMountNamespace(); !reason.empty()) {
        m_reason = "memory file systems cannot be mounted here: " + reason;
        return;
    }
    // options is passed as the tmpfs data string, unchanged.
    if (::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_reason = std::string("memory file systems cannot be mounted here: ") + std::strerror(errno);
        return;
    }
    mounted();
}

OverlayMount::OverlayMount(const std::string& lower, const std::string& upper, const std::string& work,
                           const std::string& target)
    : ScopedMount(target) {
    if (const std::string reason = privateMountNamespace(); !reason.empty()) {
        m_reason = "overlays cannot be mounted here: " + reason;
        return;
    }
    const std::string options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work + ",redirect_dir=off";
    if (::mount("overlay", target.c_str(), "overlay", 0, options.c_str()) != 0) {
        m_reason = std::string("overlays cannot be mounted here: ") + std::strerror(errno);
        return;
    }
    mounted();
}

// HOME points at home and XDG_DATA_HOME is unset for the run, so under the XDG rules trash-list
// looks under that home's data folder. A tool that cannot start gives nullopt. Otherwise stdout is
// returned whatever the exit status.
std::optional<std::string> trashListing(const std::string& home) {
    const ScopedEnvironment homeVariable("HOME", home);
    const ScopedEnvironment dataHome("XDG_DATA_HOME", std::nullopt);
    const ProcessResult listing = Process::run({"trash-list"});
    if (!listing.launched) {
        return std::nullopt;
    }
    return listing.output;
}

} // namespace qnt::test
