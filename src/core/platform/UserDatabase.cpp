/*
 * Looks up the running user's login name, an account's name and an account's home folder in the
 * system user database through the re-entrant getpw*_r calls, all sharing one helper that grows
 * the lookup buffer. loginName falls back to $USER, then $LOGNAME, then the numeric uid;
 * accountName falls back to the number; homeDirectory gives nothing.
 */
#include "platform/UserDatabase.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qnt::UserDatabase {

namespace {

// Runs a re-entrant user-database lookup, growing the buffer while the entry does not fit.
template <typename Lookup> std::optional<passwd> lookUp(std::vector<char>& buffer, Lookup lookup) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no size, and then 16384 bytes are used.
    buffer.resize(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    while (true) {
        passwd entry{};
        passwd* result = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &result);
        // ERANGE means the entry did not fit: the buffer doubles (16384, 32768, ...) until 1 MiB,
        // after which ERANGE ends in nothing.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // No error with a null result means no entry exists for that uid or name.
        if (error != 0 || result == nullptr) {
            return std::nullopt;
        }
        // The entry's strings point into buffer, which is why the caller owns it and must keep it
        // while reading them.
        return entry;
    }
}

} // namespace

std::string loginName() {
    std::vector<char> buffer;
    const uid_t uid = getuid();
    if (auto entry = lookUp(buffer, [uid](passwd* pw, char* buf, std::size_t size,
                                          passwd** result) { return getpwuid_r(uid, pw, buf, size, result); });
        entry && entry->pw_name != nullptr && entry->pw_name[0] != '\0') {
        return entry->pw_name;
    }
    for (const char* variable : {"USER", "LOGNAME"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return value;
        }
    }
    // Last resort, e.g. uid 1000 yields "1000".
    return std::to_string(uid);
}

std::optional<std::string> homeDirectory(const std::string& login) {
    // An empty name is answered without a lookup.
    if (login.empty()) {
        return std::nullopt;
    }
    std::vector<char> buffer;
    auto entry = lookUp(buffer, [&login](passwd* pw, char* buf, std::size_t size, passwd** result) {
        return getpwnam_r(login.c_str(), pw, buf, size, result);
    });
    if (!entry || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(entry->pw_dir);
}

uid_t realUserId() {
    return getuid();
}

std::string accountName(uid_t uid) {
    std::vector<char> buffer;
    if (auto entry = lookUp(buffer, [uid](passwd* pw, char* buf, std::size_t size,
                                          passwd** result) { return getpwuid_r(uid, pw, buf, size, result); });
        entry && entry->pw_name != nullptr && entry->pw_name[0] != '\0') {
        return entry->pw_name;
    }
    return std::to_string(uid);
}

} // namespace qnt::UserDatabase
