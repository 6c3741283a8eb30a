#include "platform/UserDefaults.h"

#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "platform/ConfigHome.h"
#include "platform/FileDescriptor.h"
#include "platform/FileWriting.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt {

namespace {

// Settings hold a few bookmarks at most; anything larger is not ours, and the program needs no
// more than its own keys: a settings file is held to the size of any other property list, so that
// reading it costs what reading those does.
constexpr std::size_t kMaxFileBytes = PropertyList::kMaxFileBytes;
constexpr int kMaxLinkHops = 40;
constexpr int kMaxAsideNames = 100;

// Where a link at path (and one at its target, and so on) leads, so that settings kept elsewhere
// through a link stay there. The kernel resolves a relative target from the link's real folder,
// so the text is joined, not standardised. Empty when the links loop.
std::string linkEnd(std::string path) {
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

std::string kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a named pipe";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    default:
        return "no regular file";
    }
}

// What kindOf says, in the program's language, of the thing itself.
std::string shownKind(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return L10n::t("是一个文件夹");
    case S_IFIFO:
        return L10n::t("是一个命名管道");
    case S_IFSOCK:
        return L10n::t("是一个套接字");
    case S_IFCHR:
        return L10n::t("是一个字符设备");
    case S_IFBLK:
        return L10n::t("是一个块设备");
    default:
        return L10n::t("不是普通文件");
    }
}

// What the settings path holds, found without opening anything: a device may act on being
// opened, and a rename or a replacement would take the name from whatever is there.
struct Place {
    enum class Kind { nothing, file, leftAlone };
    Kind kind = Kind::nothing;
    std::string file;   // file: the regular file to read and replace, the path or where its links lead
    std::string reason; // leftAlone: what is there, for the log
    // The same in the program's language, for a write that is refused. Made only then: the store
    // that holds the language setting may be the one being made.
    std::function<std::string()> shownReason;
};

Place leftAlone(std::string reason, std::function<std::string()> shownReason) {
    return {Place::Kind::leftAlone, {}, std::move(reason), std::move(shownReason)};
}

Place inspect(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Missing, or below something that is no folder: a write makes it or fails.
        const int error = errno;
        return error == ENOENT || error == ENOTDIR
                   ? Place{}
                   : leftAlone(std::string("cannot be looked at (") + std::strerror(error) + ")",
                               [error] { return L10n::format("无法查看（%@）", {errorText(error)}); });
    }
    if (S_ISREG(st.st_mode)) {
        return {Place::Kind::file, path, {}, {}};
    }
    if (!S_ISLNK(st.st_mode)) {
        return leftAlone("is " + kindOf(st.st_mode), [mode = st.st_mode] { return shownKind(mode); });
    }
    const std::string target = linkEnd(path);
    if (target.empty()) {
        return leftAlone("is a symbolic link that cannot be followed to its end",
                         [] { return L10n::t("是一个无法追踪到终点的符号链接"); });
    }
    if (::lstat(target.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            return leftAlone("is a symbolic link to " + target + ", which does not exist",
                             [target] { return L10n::format("是指向「%@」的符号链接，而它不存在", {target}); });
        }
        return leftAlone(
            "is a symbolic link to " + target + ", which cannot be looked at (" + std::strerror(error) + ")",
            [target, error] {
                return L10n::format("是指向「%@」的符号链接，而它无法查看（%@）", {target, errorText(error)});
            });
    }
    if (!S_ISREG(st.st_mode)) {
        return leftAlone("is a symbolic link to " + kindOf(st.st_mode) + ", " + target, [target, mode = st.st_mode] {
            return L10n::format("是指向「%@」的符号链接，而它%@", {target, shownKind(mode)});
        });
    }
    return {Place::Kind::file, target, {}, {}};
}

// Moves the file name inside the open folder to the first free "<name>.unreadable[.N]" beside it;
// movedTo gets that name (it stays empty when nothing was there to move).
int moveAside(int folderFd, const std::string& name, std::string& movedTo) {
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    for (int attempt = 1; attempt <= kMaxAsideNames; ++attempt) {
        const std::string aside = name + ".unreadable" + (attempt > 1 ? "." + std::to_string(attempt) : "");
        const int error = FileWriting::moveWithoutReplacing(folderFd, name, folderFd, aside, S_ISDIR(st.st_mode));
        if (error == 0) {
            movedTo = aside;
        }
        if (error != EEXIST) {
            return error == ENOENT ? 0 : error;
        }
    }
    return EEXIST;
}

// The one line on standard error that says what the settings path holds and what became of it.
void say(const std::string& path, const std::string& what, const std::string& outcome) {
    std::fputs(("settings: " + path + " " + what + ": " + outcome + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// The lock two programs on one settings file share, so that neither writes over a change the
// other made between its read and its rename: flock on a file of its own beside the settings
// path (each write replaces the settings file, and a lock on it would go with the old one). A
// write holds it exclusively, made when missing; a read shares it, only once a write made it.
// Empty when it cannot be had (a folder that cannot be written, something else at its name):
// the settings are then read and written unlocked, as a lone program may.
FileDescriptor lockBeside(const std::string& settingsPath, bool exclusive) {
    const FileDescriptor folder(
        ::open(PathUtils::deletingLastComponent(settingsPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return {};
    }
    const std::string name = PathUtils::lastComponent(settingsPath) + ".lock";
    struct stat st {};
    // Looked at before it is opened: a device there may act on that.
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(st.st_mode) : !exclusive) {
        return {};
    }
    // Read-only and readable by all: it holds nothing, and a lock file another user of the folder
    // made (root running the program once) must not keep this one from locking.
    const int flags = O_RDONLY | (exclusive ? O_CREAT : 0) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor lock(::openat(folder.get(), name.c_str(), flags, 0644));
    if (!lock.valid() || ::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    while (::flock(lock.get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            return {};
        }
    }
    return lock;
}

// Whether the regular file name inside the open folder has other names (hard links) too.
bool hasOtherNames(int folderFd, const std::string& name) {
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
}

// The bytes of the settings file for content: XML as the user may read it, or the binary form
// where the XML would not be read back (its indentation makes it much larger than the content);
// nothing when neither would be.
std::optional<std::string> settingsBytes(const PlistValue::Dict& content) {
    const PlistValue root(content);
    for (auto write : {PropertyList::toXml, PropertyList::toBinary}) {
        std::string bytes = write(root);
        if (PropertyList::withinReadLimits(bytes, kMaxFileBytes)) {
            return bytes;
        }
    }
    return std::nullopt;
}

std::optional<PlistValue::Dict> readSettings(const std::string& file) {
    auto root = PropertyList::readFile(file, kMaxFileBytes);
    if (!root || root->asDict() == nullptr) {
        return std::nullopt;
    }
    return *root->asDict();
}

using WriteFailure = UserDefaults::WriteFailure;

// The causes are said in the program's language, which is read from the standard store: a write
// never runs under that store's lock.
WriteFailure failure(const std::string& path, int error) {
    return {path, errorText(error)};
}

// What a write may do with a file at the settings path that cannot be read, and what it did.
struct Aside {
    bool allowed = true; // false once this run has moved one aside: it is then left as it is
    bool moved = false;
    bool refused = false; // one was there and was left as it is
};

// Puts the changes over what the settings file holds now and writes it; nothing when it was
// written (or needed nothing), else what refused it. known is what the store holds: the content
// of a file that cannot be read, which is moved aside first (when aside allows it; else nothing is
// written). Nothing is written that would not be read back. From the read to the rename the lock
// beside the settings is held.
std::optional<WriteFailure> writeChanges(const std::string& path,
                                         const std::map<std::string, std::optional<PlistValue>>& changes,
                                         const PlistValue::Dict& known, Aside& aside) {
    // Nothing is made beside what is left alone, not even the lock.
    if (const Place place = inspect(path); place.kind == Place::Kind::leftAlone) {
        return WriteFailure{path, place.shownReason()};
    }
    const std::string folder = PathUtils::deletingLastComponent(path);
    if (const int error = FileWriting::makeFolders(folder); error != 0) {
        return failure(folder, error);
    }
    const FileDescriptor lock = lockBeside(path, true);
    const Place place = inspect(path);
    if (place.kind == Place::Kind::leftAlone) {
        return WriteFailure{path, place.shownReason()};
    }
    std::optional<PlistValue::Dict> before;
    if (place.kind == Place::Kind::file) {
        before = readSettings(place.file);
    }
    PlistValue::Dict content;
    if (before) {
        content = *before;
    } else if (place.kind == Place::Kind::file) {
        content = known; // the file goes aside, and what this store holds stands in for it
    }
    for (const auto& [key, value] : changes) {
        if (value) {
            content.insert_or_assign(key, *value);
        } else {
            content.erase(key);
        }
    }
    if (before && content == *before) {
        return std::nullopt;
    }
    if (place.kind == Place::Kind::file && !before && !aside.allowed) {
        aside.refused = true;
        return WriteFailure{path, L10n::t("无法作为设置读取，且本次运行已经移开过一份")};
    }
    const std::optional<std::string> bytes = settingsBytes(content);
    if (!bytes) {
        return WriteFailure{path, L10n::t("设置会超过能够读回的大小")};
    }
    // Through a link only to the regular file it leads to; anything else is made at the path.
    const std::string target = before ? place.file : path;
    const std::string targetFolder = PathUtils::deletingLastComponent(target);
    const FileDescriptor folderFd(::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) {
        return failure(targetFolder, errno);
    }
    const std::string name = PathUtils::lastComponent(target);
    if (place.kind == Place::Kind::file && !before) {
        std::string movedTo;
        if (const int error = moveAside(folderFd.get(), name, movedTo); error != 0) {
            return failure(target, error);
        }
        if (!movedTo.empty()) {
            aside.moved = true;
            movedTo = PathUtils::appending(PathUtils::deletingLastComponent(target), movedTo);
            say(path,
                place.file == path ? "cannot be read as settings"
                                   : "is a symbolic link to " + place.file + ", which cannot be read as settings",
                place.file == path ? "moved aside as " + movedTo + "; the settings are written anew"
                                   : "the link is moved aside as " + movedTo +
                                         " and the settings are written anew; the file it leads to is left as it is");
        }
    }
    // A file with other names (hard links the user keeps, a dotfiles set) is written in place, so
    // that every name keeps showing the settings; a rename would leave the others the old ones.
    // The lock keeps another program of ours from reading it half written.
    if (before && hasOtherNames(folderFd.get(), name)) {
        if (const int error = FileWriting::rewriteInPlace(folderFd.get(), name, *bytes); error != 0) {
            return failure(target, error);
        }
        return std::nullopt;
    }
    // A new file is made in the folder and renamed over the old one: the folder is what refuses.
    if (const int error =
            FileWriting::writeAtomically(folderFd.get(), name, *bytes, 0600, FileWriting::Replacing::onlyARegularFile);
        error != 0) {
        return failure(error == EEXIST ? target : targetFolder, error);
    }
    return std::nullopt;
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
    std::lock_guard saving(m_saveMutex);
    std::lock_guard lock(m_mutex);
    m_path = std::move(filePath);
    m_failing = false; // another file is another story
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

void UserDefaults::registerAcceptance(const std::string& key, Acceptance accepts) {
    std::lock_guard lock(m_mutex);
    m_acceptance.insert_or_assign(key, std::move(accepts));
}

bool UserDefaults::accepts(const std::string& key, const PlistValue& value) const {
    const auto it = m_acceptance.find(key);
    return it == m_acceptance.end() || !it->second || it->second(value);
}

std::optional<PlistValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_stored.find(key); it != m_stored.end() && accepts(key, it->second)) {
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

std::optional<PlistValue> UserDefaults::storedObject(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_stored.find(key); it != m_stored.end()) {
        return it->second;
    }
    return std::nullopt;
}

void UserDefaults::set(const std::string& key, PlistValue value) {
    if (value.isNull()) {
        remove(key);
        return;
    }
    change(key, std::move(value));
}

void UserDefaults::remove(const std::string& key) {
    // Written even when this store holds no value: another program may have stored one since.
    change(key, std::nullopt);
}

void UserDefaults::change(const std::string& key, std::optional<PlistValue> value) {
    std::unique_lock lock(m_mutex);
    if (value) {
        m_stored.insert_or_assign(key, *value);
    } else {
        m_stored.erase(key);
    }
    m_pending.insert_or_assign(key, std::move(value));
    const std::uint64_t generation = ++m_generation;
    lock.unlock();
    save(generation);
}

void UserDefaults::load() {
    m_stored.clear();
    m_pending.clear();
    if (m_path.empty()) {
        return;
    }
    const Place place = inspect(m_path);
    if (place.kind == Place::Kind::leftAlone) {
        say(m_path, place.reason,
            "left as it is; the default settings are in force and changes last until the program ends");
        return;
    }
    if (place.kind == Place::Kind::file) {
        // A file written in place is never read half written.
        const FileDescriptor lock = lockBeside(m_path, false);
        // A file that cannot be read is what the user stored: it is moved aside before a write.
        m_stored = readSettings(place.file).value_or(PlistValue::Dict{});
    }
}

void UserDefaults::keepChangesInMemory() {
    std::lock_guard lock(m_saveMutex);
    m_inMemoryOnly = true;
}

void UserDefaults::setWriteFailureHandler(WriteFailureHandler handler) {
    std::lock_guard lock(m_mutex);
    m_onWriteFailure = std::move(handler);
}

void UserDefaults::save(std::uint64_t generation) {
    std::unique_lock saving(m_saveMutex);
    if (generation <= m_savedGeneration || m_inMemoryOnly) {
        return; // a later save has already taken this change along
    }
    std::unique_lock lock(m_mutex);
    const std::string path = m_path;
    Changes changes = std::exchange(m_pending, {});
    const PlistValue::Dict known = m_stored;
    m_savedGeneration = m_generation;
    lock.unlock();
    if (path.empty() || changes.empty()) {
        return;
    }
    // A file that cannot be read is moved aside once a run: should one turn up there again, it is
    // left for the user rather than filling the folder with copies.
    Aside aside{m_movedAsideFrom != path};
    const std::optional<WriteFailure> failed = writeChanges(path, changes, known, aside);
    if (aside.moved) {
        m_movedAsideFrom = path;
    }
    if (aside.refused && !std::exchange(m_saidLeftAlone, true)) {
        say(path, "cannot be read as settings again after it was moved aside",
            "left as it is; changes last until the program ends or the file can be read");
    }
    const bool firstFailure = failed && !m_failing;
    m_failing = failed.has_value();
    if (!failed) {
        return;
    }
    // Not written: the changes wait for the next write, behind any made meanwhile.
    lock.lock();
    if (path == m_path) {
        for (auto& [key, value] : changes) {
            m_pending.try_emplace(key, std::move(value));
        }
    }
    const WriteFailureHandler report = firstFailure ? m_onWriteFailure : WriteFailureHandler();
    lock.unlock();
    saving.unlock();
    if (report) {
        report(*failed);
    }
}

} // namespace qnt
