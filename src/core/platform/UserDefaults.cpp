#include "platform/UserDefaults.h"

#include "platform/PathUtils.h"
#include "platform/UserDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt {

namespace {

// Settings hold a few bookmarks at most; anything larger is not ours.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

void makeDirectories(const std::string& path) {
    if (path.empty() || path == "/") {
        return;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return;
    }
    makeDirectories(PathUtils::deletingLastComponent(path));
    mkdir(path.c_str(), 0700);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + offset, bytes.size() - offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the file so that a reader (or a crash) only ever sees the old or the new content.
void writeAtomically(const std::string& path, const std::string& bytes) {
    const std::string directory = PathUtils::deletingLastComponent(path);
    makeDirectories(directory);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const bool written = writeAll(fd, bytes) && fsync(fd) == 0;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
    }
}

} // namespace

std::string UserDefaults::standardFilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && PathUtils::isAbsolute(xdg)) {
        base = xdg;
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
            home = env;
        } else if (auto entry = UserDatabase::homeDirectory(UserDatabase::loginName())) {
            home = *entry;
        }
        if (!PathUtils::isAbsolute(home)) {
            return {}; // no home folder: settings live in memory for this run only
        }
        base = PathUtils::appending(home, ".config");
    }
    return PathUtils::appending(base, "QNTarnivale/defaults.plist");
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

UserDefaults::UserDefaults(std::string filePath) : m_path(std::move(filePath)) {
    load();
}

void UserDefaults::setFilePath(std::string filePath) {
    std::lock_guard lock(m_mutex);
    m_path = std::move(filePath);
    load();
}

std::string UserDefaults::filePath() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

void UserDefaults::registerDefaults(const PlistValue::Dict& defaults) {
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : defaults) {
        m_registered.insert_or_assign(key, value);
    }
}

std::optional<PlistValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_stored.find(key); it != m_stored.end()) {
        return it->second;
    }
    if (auto it = m_registered.find(key); it != m_registered.end()) {
        return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value || value->asString() == nullptr) {
        return std::nullopt;
    }
    return *value->asString();
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    auto value = object(key);
    if (!value || value->asArray() == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    for (const auto& item : *value->asArray()) {
        if (const auto* s = item.asString()) {
            strings.push_back(*s);
        }
    }
    return strings;
}

double UserDefaults::doubleValue(const std::string& key) const {
    auto value = object(key);
    return value ? value->asDouble().value_or(0) : 0;
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    auto value = object(key);
    return value ? value->asInteger().value_or(0) : 0;
}

bool UserDefaults::boolValue(const std::string& key) const {
    auto value = object(key);
    return value ? value->asBool().value_or(false) : false;
}

std::optional<PlistValue::Array> UserDefaults::array(const std::string& key) const {
    auto value = object(key);
    if (!value || value->asArray() == nullptr) {
        return std::nullopt;
    }
    return *value->asArray();
}

bool UserDefaults::hasStoredValue(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    return m_stored.contains(key);
}

void UserDefaults::set(const std::string& key, PlistValue value) {
    if (value.isNull()) {
        remove(key);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_stored.insert_or_assign(key, std::move(value));
    const std::uint64_t generation = ++m_generation;
    const std::string path = m_path;
    const PlistValue::Dict snapshot = m_stored;
    lock.unlock();
    save(generation, path, snapshot);
}

void UserDefaults::remove(const std::string& key) {
    std::unique_lock lock(m_mutex);
    if (m_stored.erase(key) == 0) {
        return;
    }
    const std::uint64_t generation = ++m_generation;
    const std::string path = m_path;
    const PlistValue::Dict snapshot = m_stored;
    lock.unlock();
    save(generation, path, snapshot);
}

void UserDefaults::load() {
    m_stored.clear();
    if (m_path.empty()) {
        return;
    }
    if (auto root = PropertyList::readFile(m_path, kMaxFileBytes); root && root->asDict() != nullptr) {
        m_stored = *root->asDict();
    }
}

void UserDefaults::save(std::uint64_t generation, const std::string& path, const PlistValue::Dict& stored) {
    std::lock_guard lock(m_saveMutex);
    if (generation <= m_savedGeneration || path.empty()) {
        return; // a later change has already been written, with this one in it
    }
    m_savedGeneration = generation;
    writeAtomically(path, PropertyList::toXml(PlistValue(stored)));
}

} // namespace qnt
