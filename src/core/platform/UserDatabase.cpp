#include "platform/UserDatabase.h"

#include <unistd.h>

namespace qnt::UserDatabase {
std::string loginName() {
    return {};
}
std::optional<std::string> homeDirectory(const std::string&) {
    return std::nullopt;
}
uid_t realUserId() {
    return getuid();
}
} // namespace qnt::UserDatabase
