#include "platform/ConfigHome.h"

#include "platform/PathUtils.h"
#include "platform/UserDatabase.h"

#include <cstdlib>

namespace qnt {

std::string configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && PathUtils::isAbsolute(xdg)) {
        return xdg;
    }
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
        home = env;
    } else if (auto entry = UserDatabase::homeDirectory(UserDatabase::loginName())) {
        home = *entry;
    }
    if (!PathUtils::isAbsolute(home)) {
        return {};
    }
    return PathUtils::appending(home, ".config");
}

} // namespace qnt
