#pragma once

#include <optional>
#include <string>

namespace qnt::test {

// Binds the folder source at the folder target for the object's lifetime, read-only when asked.
// The first bind gives the test process a mount namespace of its own, so that no other process
// sees these mounts and they vanish with the process even when a test dies. ok() is false, with
// the reason, where mounting is not permitted (not root, or no namespaces in this container).
class BindMount {
public:
    BindMount(const std::string& source, const std::string& target, bool readOnly = false);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    [[nodiscard]] bool ok() const { return m_reason.empty(); }
    [[nodiscard]] const std::string& reason() const { return m_reason; }

private:
    std::string m_target;
    std::string m_reason;
};

// What trash-list prints for a user whose home folder is home (every Trash it finds: the home
// trash and those at the top of each mount); nothing when trash-cli is not installed.
[[nodiscard]] std::optional<std::string> trashListing(const std::string& home);

} // namespace qnt::test
