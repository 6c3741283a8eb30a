#pragma once

#include "model/Leftover.h"
#include "services/AppInventory.h"

#include <optional>
#include <string>
#include <vector>

namespace qnt::LeftoverFinder {

// What uninstalling app would remove: its bundle and what it left in the Library folder of the
// real home folder, each with kind, risk, reason, size and file count, sorted for display
// (bundle first, then lower risk, then kind rank, then larger size). Synchronous; sizes are
// measured in parallel before it returns. Never fails; changes nothing on disk.
[[nodiscard]] std::vector<LeftoverItem> find(const InstalledApp& app);
// The same search in the Library folder of another home (tests build one in a temporary folder).
[[nodiscard]] std::vector<LeftoverItem> find(const InstalledApp& app, const std::string& home);

// The text an application-derived name contributes to a path built from it: the name itself
// when it is one path component, the last component of a scoped package name ("@scope/app"),
// otherwise nothing (empty, ".", "..", a "/" or a NUL byte).
[[nodiscard]] std::optional<std::string> pathComponentName(const std::string& name);

} // namespace qnt::LeftoverFinder
