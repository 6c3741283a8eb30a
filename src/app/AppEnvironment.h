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

// Whether a screenshot-staging variable of the process environment is set to exactly "1" now;
// read afresh on every call, so a page sees the value of the moment its event occurs.
[[nodiscard]] bool stagingFlag(const char* name);
// Whether a staging variable is set at all, whatever its value (an empty one included); read
// afresh on every call.
[[nodiscard]] bool stagingPresent(const char* name);
// The rule behind stagingFlag() for a value (none: the variable is not set).
[[nodiscard]] bool isStagingValueOn(const char* value);

} // namespace qnt::AppEnvironment
