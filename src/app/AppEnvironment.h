#pragma once

#include <string>
#include <vector>

// Process-wide facts the screens consult.
namespace qnt::AppEnvironment {

// Records the process's argument list; the program entry calls it before anything reads
// isSnapshot(). Later calls after the first read change nothing.
void setArguments(std::vector<std::string> arguments);

// True when any argument equals "--snapshot" exactly. Computed once, on first use; thread-safe.
[[nodiscard]] bool isSnapshot();

// The rule behind isSnapshot(), for any argument list.
[[nodiscard]] bool containsSnapshotFlag(const std::vector<std::string>& arguments);

} // namespace qnt::AppEnvironment
