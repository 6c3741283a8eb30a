/*
 * Finds the process's home and configuration folders from the environment; the home falls back to
 * the user database when $HOME is unset or empty.
 */
#include "platform/ConfigHome.h"

#include "platform/PathUtils.h"
#include "platform/UserDatabase.h"

#include <cstdlib>

namespace qnt {

std::optional<std::string> processHome() {
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
        return env;
    }
    return UserDatabase::homeDirectory(UserDatabase::loginName());
}

std::string configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && PathUtils::isAbsolute(xdg)) {
        return xdg;
    }
    const std::string home = processHome().value_or("");
    // A relative home, or none at all, gives an empty result.
    if (!PathUtils::isAbsolute(home)) {
        return {};
    }
    return PathUtils::appending(home, ".config");
}

} // namespace qnt
