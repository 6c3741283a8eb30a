/*
 * Stores the process's argument list behind a mutex and caches, on first read, whether it holds
 * "--snapshot"; the staging checks instead read the environment afresh on each call.
 */
#include "app/AppEnvironment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace qnt::AppEnvironment {
namespace {
std::mutex argumentsLock;
std::vector<std::string>& storedArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}
} // namespace

void setArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(argumentsLock);
    storedArguments() = std::move(arguments);
}

bool containsSnapshotFlag(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--snapshot") != arguments.end();
}

bool isSnapshot() {
    // The static initialiser runs once, so a setArguments call after the first isSnapshot call
    // never changes the answer.
    static const bool snapshot = [] {
        std::lock_guard lock(argumentsLock);
        return containsSnapshotFlag(storedArguments());
    }();
    return snapshot;
}

// An unset variable (null) is off, and so is any value but "1", such as "true" or "01".
bool isStagingValueOn(const char* value) {
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool stagingFlag(const char* name) {
    return isStagingValueOn(std::getenv(name));
}

bool stagingPresent(const char* name) {
    return std::getenv(name) != nullptr;
}

} // namespace qnt::AppEnvironment
