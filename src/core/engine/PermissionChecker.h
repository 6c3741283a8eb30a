#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qnt::PermissionChecker {

// Whether the process may read the files that a privacy gate protects, evaluated afresh on every
// call. Where the platform has no such gate (Linux) access is always granted, so no screen asks
// for a permission that does not exist. Cheap: two existence and readability tests at most.
[[nodiscard]] bool hasFullDiskAccess();

// The probe files, tried in order: the first that exists and is readable shows the grant.
[[nodiscard]] std::vector<std::string> probePaths();
// The probe over the given files (true when one exists and is readable).
[[nodiscard]] bool canReadAny(const std::vector<std::string>& paths);

// Tests force the answer of hasFullDiskAccess; std::nullopt gives the decision back to the platform.
void setOverrideForTesting(std::optional<bool> granted);

} // namespace qnt::PermissionChecker
