#include "TrashMounts.h"

#include "TestSupport.h"
#include "platform/Process.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace qnt::test {
namespace {

std::string privateMountNamespace() {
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

BindMount::BindMount(const std::string& source, const std::string& target, bool readOnly) : m_target(target) {
    m_reason = privateMountNamespace();
    if (!m_reason.empty()) {
        m_reason = "bind mounts are not permitted here: " + m_reason;
        return;
    }
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_reason = std::string("bind mounts are not permitted here: ") + std::strerror(errno);
        return;
    }
    if (readOnly && ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        m_reason = std::string("a bind mount cannot be made read-only here: ") + std::strerror(errno);
        ::umount2(target.c_str(), MNT_DETACH);
    }
}

BindMount::~BindMount() {
    if (ok()) {
        ::umount2(m_target.c_str(), MNT_DETACH);
    }
}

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
