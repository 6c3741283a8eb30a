/*
 * Finds the program's resource folder and the files in it. resourcesDirectory returns the folder
 * set through setResourcesDirectory if there is one, else a folder worked out once from the
 * executable's path. pathForResource and infoValue both start from that folder. g_mutex guards the
 * override and the per-folder cache of parsed Info.plist files, and it is never held while a file
 * is read or parsed.
 */
#include "platform/Bundle.h"

#include "platform/PathUtils.h"
#include "platform/PropertyList.h"

#include <climits>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt::Bundle {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_override;
// Parsed Info.plist per resource folder; the files do not change while the program runs.
std::map<std::string, std::optional<PlistValue>> g_infoCache;

// Reads the executable's path from /proc and strips its last component; a failed readlink gives an
// empty string.
std::string executableDirectory() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return {};
    }
    return PathUtils::deletingLastComponent(std::string_view(buffer, static_cast<std::size_t>(n)));
}

} // namespace

std::string resourcesDirectory() {
    {
        // The lock covers only the override. The static below has its own thread-safe
        // initialisation under the language rules.
        std::lock_guard lock(g_mutex);
        if (g_override) {
            return *g_override;
        }
    }
    // Never destroyed, as the texts' tables are not: a settings write still running while the
    // program ends may look its texts up.
    static const std::string& besideExecutable = *new std::string([] {
        const std::string dir = executableDirectory();
        // An executable in /usr/bin gives /usr/bin/../share/qntarnivale before standardizing; an
        // empty result makes pathForResource return nothing.
        return dir.empty() ? std::string() : PathUtils::standardize(dir + "/../share/qntarnivale");
    }());
    return besideExecutable;
}

void setResourcesDirectory(std::string path) {
    std::lock_guard lock(g_mutex);
    if (path.empty()) {
        g_override.reset();
    } else {
        g_override = std::move(path);
    }
}

std::optional<std::string> pathForResource(const std::string& name, const std::string& type) {
    const std::string dir = resourcesDirectory();
    if (dir.empty() || name.empty()) {
        return std::nullopt;
    }
    // An empty type uses the bare name, so ("Credits", "rtf") gives <dir>/Credits.rtf and
    // ("Credits", "") gives <dir>/Credits.
    std::string path = PathUtils::appending(dir, type.empty() ? name : name + "." + type);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> infoValue(const std::string& key) {
    const std::string dir = resourcesDirectory();
    std::optional<PlistValue> info;
    {
        std::lock_guard lock(g_mutex);
        // The cache key is the folder at call time, so an override gets its own entry. A folder
        // whose read failed is cached as empty and read again on the next call.
        if (auto it = g_infoCache.find(dir); it != g_infoCache.end()) {
            info = it->second;
        }
    }
    if (!info) {
        // The file is parsed outside the lock. If two threads do this at once, the later
        // insert_or_assign wins.
        info = PropertyList::readFile(PathUtils::appending(dir, "Info.plist"));
        std::lock_guard lock(g_mutex);
        g_infoCache.insert_or_assign(dir, info);
    }
    if (!info) {
        return std::nullopt;
    }
    const PlistValue* value = info->find(key);
    if (value == nullptr || value->asString() == nullptr) {
        return std::nullopt;
    }
    return *value->asString();
}

} // namespace qnt::Bundle
