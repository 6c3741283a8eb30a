#include "platform/UserDefaults.h"

#include "platform/ConfigHome.h"
#include "platform/FileDescriptor.h"
#include "platform/FileWriting.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt {

namespace {

// Settings hold a few bookmarks at most; anything larger is not ours.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxAsideNames = 100;

// Where a write to path lands: a link there (and at its target, and so on) is followed, so that
// settings kept elsewhere through a link stay there. The kernel resolves a relative target from
// the link's real folder, so the text is joined, not standardised. Empty when the links loop.
std::string writeTarget(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
            return {};
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : PathUtils::deletingLastComponent(path) + "/" + target;
    }
    return {};
}

// Moves the file name inside the open folder to the first free "<name>.unreadable[.N]" beside it.
int moveAside(int folderFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    for (int attempt = 1; attempt <= kMaxAsideNames; ++attempt) {
        const std::string aside = name + ".unreadable" + (attempt > 1 ? "." + std::to_string(attempt) : "");
        const int error = FileWriting::moveWithoutReplacing(folderFd, name, folderFd, aside, S_ISDIR(st.st_mode));
        if (error != EEXIST) {
            return error == ENOENT ? 0 : error;
        }
    }
    return EEXIST;
}

} // namespace

std::string UserDefaults::standardFilePath() {
    const std::string base = configHome();
    if (base.empty()) {
        return {}; // no home folder: settings live in memory for this run only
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
    m_keepAside = false;
    if (m_path.empty()) {
        return;
    }
    if (auto root = PropertyList::readFile(m_path, kMaxFileBytes); root && root->asDict() != nullptr) {
        m_stored = *root->asDict();
        return;
    }
    struct stat st {};
    // Nothing there yet (a link to nothing included) is an empty store; anything else that could
    // not be read is what the user stored, and the first write must not go over it.
    m_keepAside = ::stat(m_path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool UserDefaults::keepsAside(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return m_keepAside && path == m_path;
}

void UserDefaults::keptAside(const std::string& path) {
    std::lock_guard lock(m_mutex);
    if (path == m_path) {
        m_keepAside = false;
    }
}

void UserDefaults::keepChangesInMemory() {
    std::lock_guard lock(m_saveMutex);
    m_inMemoryOnly = true;
}

void UserDefaults::save(std::uint64_t generation, const std::string& path, const PlistValue::Dict& stored) {
    std::lock_guard lock(m_saveMutex);
    if (generation <= m_savedGeneration || path.empty() || m_inMemoryOnly) {
        return; // a later change has already been written, with this one in it
    }
    m_savedGeneration = generation;
    // A file that cannot be written leaves the values in memory for this run.
    const std::string target = writeTarget(path);
    const std::string folder = PathUtils::deletingLastComponent(target);
    if (target.empty() || FileWriting::makeFolders(folder) != 0) {
        return;
    }
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name = PathUtils::lastComponent(target);
    if (!folderFd.valid()) {
        return;
    }
    if (keepsAside(path)) {
        if (moveAside(folderFd.get(), name) != 0) {
            return;
        }
        keptAside(path);
    }
    (void)FileWriting::writeAtomically(folderFd.get(), name, PropertyList::toXml(PlistValue(stored)));
}

} // namespace qnt
