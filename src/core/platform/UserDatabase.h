#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace qnt::UserDatabase {

// Login name of the user running the process (from the user database entry of the real uid,
// else $USER / $LOGNAME).
[[nodiscard]] std::string loginName();
// Home folder of the named account as the user database holds it; nothing when the entry is
// missing or has no home folder. Thread-safe (re-entrant lookup).
[[nodiscard]] std::optional<std::string> homeDirectory(const std::string& login);
[[nodiscard]] uid_t realUserId();
// The login name of the account uid as the user database holds it, else the number itself.
// Thread-safe (re-entrant lookup).
[[nodiscard]] std::string accountName(uid_t uid);

} // namespace qnt::UserDatabase
