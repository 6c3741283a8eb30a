#include "engine/PermissionChecker.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace qnt::PermissionChecker {
namespace {

// -1: the platform decides; 0 or 1: a test's answer.
std::atomic<int> g_override{-1};

// The process's own home folder (not the real one of the user database): inside a sandbox the
// probe file lives in the container.
std::string processHome() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

} // namespace

std::vector<std::string> probePaths() {
    return {processHome() + "/Library/Safari/Bookmarks.plist", "/Library/Application Support/com.apple.TCC/TCC.db"};
}

bool canReadAny(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && ::access(path.c_str(), R_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool hasFullDiskAccess() {
    if (const int forced = g_override.load(); forced >= 0) {
        return forced == 1;
    }
#ifdef __APPLE__
    return canReadAny(probePaths());
#else
    // No privacy gate exists here: everything the permissions allow is readable.
    return true;
#endif
}

void setOverrideForTesting(std::optional<bool> granted) {
    g_override.store(granted ? (*granted ? 1 : 0) : -1);
}

} // namespace qnt::PermissionChecker
