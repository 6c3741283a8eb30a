#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qnt::test {

// A mount a test makes, undone (detached) when the object goes away, also when the test fails.
// The first one gives the test process's main thread a mount namespace of its own, so that no
// other process sees these mounts and they vanish with the process even when a test dies. ok() is
// false, with the reason, where mounting is not permitted (not root, or no namespaces in this
// container).
class ScopedMount {
public:
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    [[nodiscard]] bool ok() const { return m_reason.empty(); }
    [[nodiscard]] const std::string& reason() const { return m_reason; }

protected:
    explicit ScopedMount(std::string target) : m_target(std::move(target)) {}
    // Marks the mount as made: it is then undone through the mount itself, wherever a faulty
    // deletion may have moved it, not only at its place.
    void mounted();

    std::string m_target;
    std::string m_reason = "not mounted";
    int m_root = -1; // the mounted folder or file, opened as a place
};

// Binds the file or folder source at target, read-only when asked.
class BindMount : public ScopedMount {
public:
    BindMount(const std::string& source, const std::string& target, bool readOnly = false);
};

// A memory file system (tmpfs) at the folder target, with the given mount options.
class MemoryMount : public ScopedMount {
public:
    explicit MemoryMount(const std::string& target, const std::string& options = "size=1m");
};

// An overlay at the folder target: lower as its read-only layer, upper and work (empty folders on
// one file system) for what changes, with folder renames off (redirect_dir=off, the kernel's own
// default, as containers and live systems mount it): a folder of the lower layer cannot be renamed
// there, while a file of it is copied up and renamed.
class OverlayMount : public ScopedMount {
public:
    OverlayMount(const std::string& lower, const std::string& upper, const std::string& work,
                 const std::string& target);
};

// What trash-list prints for a user whose home folder is home (every Trash it finds: the home
// trash and those at the top of each mount); nothing when trash-cli is not installed.
[[nodiscard]] std::optional<std::string> trashListing(const std::string& home);

} // namespace qnt::test
