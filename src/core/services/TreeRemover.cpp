#include "services/TreeRemover.h"

#include "engine/FolderWalk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt {
namespace {

bool isOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

} // namespace

Removal TreeRemover::empty(const std::string& name, const FileIdentity& expected) {
    FileDescriptor top = FolderWalk::openFolderAt(m_parentFd, name);
    if (!top.valid()) {
        // No folder there any more (a file or a link took the name): not the one expected.
        m_result.changed = errno == ENOTDIR || errno == ELOOP;
        m_result.fail(errno);
        return m_result;
    }
    // The open follows a mount attached at the name since the caller looked, and takes whatever
    // folder is there now: what was opened is judged, not what was looked at.
    const auto topAttributes = FileAttributes::of(top.get(), "");
    const auto parentAttributes = FileAttributes::of(m_parentFd, "");
    if (!topAttributes || !parentAttributes) {
        m_result.fail(errno);
        return m_result;
    }
    if (parentAttributes->isOtherMount(*topAttributes)) {
        m_result.stoppedBy(ObstacleAt{Obstacle::mount, name}, EBUSY);
        return m_result;
    }
    struct stat opened {};
    if (::fstat(top.get(), &opened) != 0) {
        m_result.fail(errno);
        return m_result;
    }
    if (FileIdentity::of(opened) != expected) {
        m_result.changed = true;
        m_result.fail(ESTALE);
        return m_result;
    }
    m_top = *topAttributes;
    m_levels.push_back(makeLevel(name, std::move(top)));
    clear(m_levels.back());
    while (step()) {
    }
    return m_result;
}

TreeRemover::Level TreeRemover::makeLevel(std::string name, FileDescriptor fd) {
    Level level;
    level.name = std::move(name);
    level.fd = std::move(fd);
    return level;
}

// Handles one folder: enters the next subfolder, or leaves a finished level and removes it.
// False when the whole tree is done (or cannot be walked any further safely).
bool TreeRemover::step() {
    Level& level = m_levels.back();
    if (!level.folders.empty()) {
        const std::string child = std::move(level.folders.back());
        level.folders.pop_back();
        enter(level, child);
        return true;
    }
    if (m_levels.size() == 1) {
        return false;
    }
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    Level& parent = m_levels.back();
    if (!parent.fd.valid() && !reopen(m_levels.size() - 1, done.fd.get())) {
        return false;
    }
    done.fd.reset();
    if (done.incomplete) {
        parent.incomplete = true;
    } else if (::unlinkat(parent.fd.get(), done.name.c_str(), AT_REMOVEDIR) == 0) {
        m_result.removedAny = true;
    } else if (errno != ENOENT) {
        failOn(parent, done.name, errno);
    }
    return true;
}

void TreeRemover::enter(Level& level, const std::string& child) {
    FileDescriptor fd = FolderWalk::openFolderAt(level.fd.get(), child);
    if (!fd.valid() && isOutOfDescriptors(errno) && giveUpDescriptors()) {
        fd = FolderWalk::openFolderAt(level.fd.get(), child);
    }
    if (fd.valid()) {
        const auto attributes = FileAttributes::of(fd.get(), "");
        if (!attributes || m_top.isOtherMount(*attributes)) {
            // What is mounted there belongs elsewhere: neither it nor the folder it hides is touched.
            if (attributes) {
                m_result.stoppedBy({Obstacle::mount, pathOf(child)}, EBUSY);
            } else {
                m_result.fail(errno);
            }
            level.incomplete = true;
            return;
        }
        m_levels.push_back(makeLevel(child, std::move(fd)));
        keepWindow();
        clear(m_levels.back());
        return;
    }
    if (errno == ENOENT) {
        return;
    }
    // No longer a folder (replaced meanwhile): removed by its name like any other entry.
    if ((errno == ENOTDIR || errno == ELOOP) && ::unlinkat(level.fd.get(), child.c_str(), 0) == 0) {
        m_result.removedAny = true;
        return;
    }
    failOn(level, child, errno);
}

// Lists the level, removes every entry that is not a folder and notes the folders.
void TreeRemover::clear(Level& level) {
    // The listing takes a descriptor of its own (closedir closes it); the level keeps its own.
    FileDescriptor listFd(::fcntl(level.fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!listFd.valid() && isOutOfDescriptors(errno) && giveUpDescriptors()) {
        listFd.reset(::fcntl(level.fd.get(), F_DUPFD_CLOEXEC, 0));
    }
    DIR* listing = listFd.valid() ? ::fdopendir(listFd.get()) : nullptr;
    if (listing == nullptr) {
        m_result.fail(errno);
        level.incomplete = true;
        return;
    }
    (void)listFd.release();
    std::vector<std::string> others;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFolder = ::fstatat(level.fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        (isFolder ? level.folders : others).emplace_back(name);
        errno = 0;
    }
    if (errno != 0) {
        m_result.fail(errno);
        level.incomplete = true;
    }
    ::closedir(listing);
    for (const auto& name : others) {
        if (::unlinkat(level.fd.get(), name.c_str(), 0) == 0) {
            m_result.removedAny = true;
        } else if (errno == EISDIR || errno == EPERM) {
            // A folder in its place now (EPERM is how some systems refuse to unlink a folder).
            struct stat st {};
            if (::fstatat(level.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                level.folders.push_back(name);
            } else {
                failOn(level, name, EPERM);
            }
        } else if (errno != ENOENT) {
            failOn(level, name, errno);
        }
    }
}

// Notes that name inside the open level could not be removed, and what stood in the way.
void TreeRemover::failOn(Level& level, const std::string& name, int error) {
    level.incomplete = true;
    const std::string where = pathOf(name);
    m_result.stoppedBy(obstacleOf(level.fd.get(), where.substr(0, where.rfind('/')), name, error), error);
}

// name inside the deepest level, relative to the folder that holds the folder being emptied.
std::string TreeRemover::pathOf(const std::string& name) const {
    std::string path;
    for (const Level& level : m_levels) {
        path += level.name;
        path += '/';
    }
    return path + name;
}

// Gives up the descriptor of the level that has just left the window.
void TreeRemover::keepWindow() {
    if (m_levels.size() <= kOpenLevels + 1) {
        return;
    }
    giveUp(m_levels[m_levels.size() - 1 - kOpenLevels]);
}

void TreeRemover::giveUp(Level& level) {
    struct stat st {};
    if (!level.fd.valid() || ::fstat(level.fd.get(), &st) != 0) {
        return;
    }
    level.identity = FileIdentity::of(st);
    level.fd.reset();
}

// The process is short of descriptors: every level but the top and the current one lets go.
bool TreeRemover::giveUpDescriptors() {
    bool any = false;
    for (std::size_t i = 1; i + 1 < m_levels.size(); ++i) {
        if (m_levels[i].fd.valid()) {
            giveUp(m_levels[i]);
            any = true;
        }
    }
    return any;
}

bool TreeRemover::isLevel(int fd, const Level& level) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && FileIdentity::of(st) == level.identity;
}

// Opens level index again, from the level below it (childFd) or else down from the nearest
// open level above it. Reports a failure and gives up the walk when neither leads back to the
// same folder (the tree was moved meanwhile).
bool TreeRemover::reopen(std::size_t index, int childFd) {
    Level& level = m_levels[index];
    FileDescriptor up(::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (up.valid() && isLevel(up.get(), level)) {
        level.fd = std::move(up);
        return true;
    }
    up.reset();
    std::size_t open = index;
    while (!m_levels[open].fd.valid()) {
        --open; // the top level is always open
    }
    FileDescriptor current;
    int from = m_levels[open].fd.get();
    for (std::size_t i = open + 1; i <= index; ++i) {
        FileDescriptor next = FolderWalk::openFolderAt(from, m_levels[i].name);
        if (!next.valid() || !isLevel(next.get(), m_levels[i])) {
            m_result.fail(next.valid() ? ESTALE : errno);
            return false;
        }
        current = std::move(next);
        from = current.get();
    }
    level.fd = std::move(current);
    return true;
}

} // namespace qnt
