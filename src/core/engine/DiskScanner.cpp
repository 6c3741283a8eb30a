#include "engine/DiskScanner.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

// The walk is our own rather than glibc's fts: fts with FTS_NOCHDIR examines every entry by its
// full path, so the kernel resolves the whole path again for each file, and it allocates one
// record per entry. Here each directory is opened once (by its full path, never following a
// link), its entries are examined relative to its descriptor and kept in buffers reused from
// one directory to the next. The order of entries is fts's: pre-order, each directory's entries
// in the order the file system lists them, symbolic links reported and never followed.

namespace qnt::DiskScanner {

namespace {

constexpr std::uint64_t kCheckEvery = 1024;
constexpr auto kReportInterval = std::chrono::milliseconds(180);
// Directories down to this depth stay open while the walk is below them, so that their
// subdirectories are opened relative to them; deeper ones are opened by full path.
constexpr std::size_t kOpenLevels = 128;

enum class Kind : std::uint8_t { directory, file, symlink, other, unreadableStatus };

// What the walk keeps of one entry between reading its directory and visiting it.
struct Entry {
    FileIdentity identity;
    std::int64_t blocks = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::uint64_t nlink = 0;
    std::uint32_t nameOffset = 0;
    std::uint32_t nameLength = 0;
    Kind kind = Kind::other;
};

Entry entryFromStat(const struct stat& st) {
    Entry e;
    e.identity = FileIdentity::of(st);
    e.blocks = static_cast<std::int64_t>(st.st_blocks);
    e.size = static_cast<std::int64_t>(st.st_size);
    e.mtimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    e.mtimeNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    e.nlink = static_cast<std::uint64_t>(st.st_nlink);
    if (S_ISDIR(st.st_mode)) {
        e.kind = Kind::directory;
    } else if (S_ISREG(st.st_mode)) {
        e.kind = Kind::file;
    } else if (S_ISLNK(st.st_mode)) {
        e.kind = Kind::symlink;
    } else {
        e.kind = Kind::other;
    }
    return e;
}

std::int64_t allocatedSize(const Entry& e) {
    return std::max<std::int64_t>(e.blocks * 512, 0);
}

std::int64_t logicalSize(const Entry& e) {
    return std::max<std::int64_t>(e.size, 0);
}

FileNode::TimePoint modificationTime(const Entry& e) {
    using namespace std::chrono;
    auto since = seconds(e.mtimeSec) + nanoseconds(e.mtimeNsec);
    return FileNode::TimePoint(duration_cast<FileNode::TimePoint::duration>(since));
}

bool isPackageName(const std::string& name) {
    std::string ext = PathUtils::extension(name);
    return !ext.empty() && FileNode::packageExtensions().contains(PathUtils::toLower(ext));
}

// One directory on the current path: its node, the entries read from it and how far the walk
// has got through them. Levels are reused, so their buffers keep their capacity.
struct Level {
    FileNode* node = nullptr;
    FileIdentity identity;
    FileDescriptor fd;
    std::size_t pathLength = 0;
    std::vector<Entry> entries;
    std::string names;
    std::size_t next = 0;
};

class Walk {
public:
    Walk(std::int64_t minFileSize, const std::set<std::string>& skipped, const ScanCancellation& cancellation,
         const ProgressCallback& progress, const Clock& clock)
        : m_minFileSize(minFileSize), m_cancellation(cancellation), m_report(progress), m_clock(clock) {
        for (const auto& path : skipped) {
            m_skipped.insert(path);
        }
        m_buffer.resize(64 * 1024);
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Walks rootPath; false when the run was cancelled.
    bool run(const std::string& rootPath) {
        progress.startedAt = std::chrono::system_clock::now();
        m_lastReport = m_clock();
        m_lastDirectoryPath = rootPath;
        m_path = rootPath;

        struct stat st {};
        if (!countEntry()) {
            return false;
        }
        if (::lstat(rootPath.c_str(), &st) != 0) {
            ++progress.errors;
            return true;
        }
        Entry rootEntry = entryFromStat(st);
        if (rootEntry.kind != Kind::directory) {
            // A link at the root is reported, not followed: there is no root directory.
            return true;
        }
        m_depth = 0;
        if (!enterDirectory(rootEntry, rootPath)) {
            return true;
        }
        while (m_depth > 0) {
            Level& level = m_levels[m_depth - 1];
            if (level.next == level.entries.size()) {
                level.fd.reset();
                --m_depth;
                if (!countEntry()) { // the directory's post-order visit
                    return false;
                }
                continue;
            }
            const Entry entry = level.entries[level.next++];
            if (!countEntry()) {
                return false;
            }
            visit(level, entry);
        }
        return true;
    }

    FileNode::Ptr root;
    ScanProgress progress;

private:
    std::string m_lastDirectoryPath;
    std::int64_t m_minFileSize;
    const ScanCancellation& m_cancellation;
    const ProgressCallback& m_report;
    const Clock& m_clock;
    std::chrono::steady_clock::time_point m_lastReport;
    std::uint64_t m_counter = 0;
    std::unordered_set<std::string_view> m_skipped;
    // A file reached through several hard links is counted once per walk.
    HardLinkSet m_seenLinks;
    std::vector<Level> m_levels;
    std::size_t m_depth = 0;
    std::string m_path;
    std::vector<char> m_buffer;

    // Every entry the walk hands out is counted; each 1024th reads the token and the clock.
    bool countEntry() {
        if (++m_counter % kCheckEvery != 0) {
            return true;
        }
        if (m_cancellation.isCancelled()) {
            return false;
        }
        auto now = m_clock();
        if (now - m_lastReport >= kReportInterval) {
            m_lastReport = now;
            ScanProgress report = progress;
            report.currentPath = m_lastDirectoryPath;
            if (m_report) {
                m_report(report);
            }
        }
        return true;
    }

    void visit(Level& level, const Entry& entry) {
        const std::string_view name(level.names.data() + entry.nameOffset, entry.nameLength);
        FileNode* parent = level.node;
        switch (entry.kind) {
        case Kind::directory: {
            for (std::size_t i = 0; i < m_depth; ++i) {
                if (m_levels[i].identity == entry.identity) {
                    return; // a directory that contains itself (a bind mount): never entered
                }
            }
            m_path.resize(level.pathLength);
            if (m_path.empty() || m_path.back() != '/') {
                m_path += '/';
            }
            m_path.append(name);
            // `level` may move when the level list grows: nothing below reads it.
            enterDirectory(entry, std::string(name));
            break;
        }
        case Kind::file:
            if (!m_seenLinks.firstSighting(entry.identity, entry.nlink)) {
                ++parent->smallFileCount;
                ++parent->ownFileCount;
                ++progress.files;
                return;
            }
            addFile(parent, entry, name);
            break;
        case Kind::other:
            addFile(parent, entry, name);
            break;
        case Kind::symlink:
            ++parent->smallFileCount;
            ++parent->ownFileCount;
            ++progress.files;
            break;
        case Kind::unreadableStatus:
            ++progress.errors;
            break;
        }
    }

    // Makes the node of the directory at m_path (name as given) and reads its entries.
    // False when the directory is skipped.
    bool enterDirectory(const Entry& entry, std::string name) {
        if (!m_skipped.empty() && m_skipped.contains(std::string_view(m_path))) {
            return false;
        }
        auto node = FileNode::makeDirectory(std::move(name));
        node->isPackage = isPackageName(node->name);
        if (m_depth == 0) {
            root = node;
        } else {
            m_levels[m_depth - 1].node->append(node);
        }
        node->ownSize += allocatedSize(entry);
        node->logicalSize += logicalSize(entry);
        ++progress.dirs;
        m_lastDirectoryPath.assign(m_path);

        if (m_levels.size() <= m_depth) {
            m_levels.emplace_back();
        }
        Level& level = m_levels[m_depth];
        level.node = node.get();
        level.identity = entry.identity;
        level.pathLength = m_path.size();
        level.next = 0;
        if (readDirectory(level, node->name)) {
            ++m_depth;
        } else {
            // Listed but not readable: the node stays, marked, with no children. (fts reports
            // such a directory a second time; that report counts as an entry too.)
            node->isUnreadable = true;
            ++progress.errors;
            countEntry();
        }
        return true;
    }

    // Opens the directory at m_path (named `name` inside the current level), never through a link.
    FileDescriptor openDirectory(const std::string& name) const {
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        if (m_depth > 0 && m_levels[m_depth - 1].fd.valid()) {
            FileDescriptor fd(::openat(m_levels[m_depth - 1].fd.get(), name.c_str(), flags));
            if (fd.valid() || (errno != EMFILE && errno != ENFILE)) {
                return fd;
            }
        }
        return FileDescriptor(::open(m_path.c_str(), flags));
    }

    bool readDirectory(Level& level, const std::string& name) {
        level.entries.clear();
        level.names.clear();
        level.fd.reset();
        FileDescriptor fd = openDirectory(name);
        if (!fd.valid()) {
            return false;
        }
        for (;;) {
            ssize_t n = ::getdents64(fd.get(), m_buffer.data(), m_buffer.size());
            if (n == 0) {
                break;
            }
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // The listing broke off: what was read is kept, and the loss is counted.
                ++progress.errors;
                break;
            }
            for (ssize_t offset = 0; offset < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(m_buffer.data() + offset);
                offset += d->d_reclen;
                const char* dname = d->d_name;
                if (dname[0] == '.' && (dname[1] == '\0' || (dname[1] == '.' && dname[2] == '\0'))) {
                    continue;
                }
                struct stat st {};
                Entry e;
                if (::fstatat(fd.get(), dname, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    e = entryFromStat(st);
                } else {
                    e.kind = Kind::unreadableStatus;
                }
                const std::size_t length = std::strlen(dname);
                e.nameOffset = static_cast<std::uint32_t>(level.names.size());
                e.nameLength = static_cast<std::uint32_t>(length);
                level.names.append(dname, length);
                level.entries.push_back(e);
            }
        }
        if (m_depth < kOpenLevels) {
            level.fd = std::move(fd);
        }
        return true;
    }

    void addFile(FileNode* parent, const Entry& entry, std::string_view name) {
        const std::int64_t allocated = allocatedSize(entry);
        if (allocated < m_minFileSize) {
            parent->smallFileBytes += allocated;
            ++parent->smallFileCount;
            parent->ownSize += allocated;
            parent->logicalSize += logicalSize(entry);
            ++parent->ownFileCount;
        } else {
            parent->append(
                FileNode::makeFile(std::string(name), allocated, logicalSize(entry), modificationTime(entry)));
        }
        ++progress.files;
        progress.bytes += allocated;
    }
};

} // namespace

const std::set<std::string>& skippedPaths() {
    static const std::set<std::string> paths{"/System/Volumes",
                                             "/Volumes",
                                             "/dev",
                                             "/private/var/vm",
                                             "/.Spotlight-V100",
                                             "/.fseventsd",
                                             "/.Trashes",
                                             "/Library/Developer/CoreSimulator/Volumes",
                                             "/proc",
                                             "/sys"};
    return paths;
}

FileNode::Ptr scan(const std::string& root, std::int64_t minFileSize, const ScanCancellation& cancellation,
                   const ProgressCallback& progress) {
    static const Clock steady = [] { return std::chrono::steady_clock::now(); };
    return detail::scan(root, minFileSize, cancellation, progress, skippedPaths(), steady);
}

namespace detail {

FileNode::Ptr scan(const std::string& root, std::int64_t minFileSize, const ScanCancellation& cancellation,
                   const ProgressCallback& progress, const std::set<std::string>& skipped, const Clock& clock) {
    const std::string rootPath = PathUtils::standardize(root);
    struct stat rootStat {};
    if (rootPath.empty() || ::stat(rootPath.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode)) {
        return nullptr;
    }
    Walk walk(minFileSize, skipped, cancellation, progress, clock);
    if (!walk.run(rootPath)) {
        return nullptr; // cancelled: the partial tree is dropped, nothing more is reported
    }
    walk.progress.finishedAt = std::chrono::system_clock::now();
    if (!walk.root) {
        return nullptr;
    }
    walk.root->finalizeTree();
    ScanProgress report = walk.progress;
    report.bytes = walk.root->size;
    report.files = walk.root->fileCount;
    report.currentPath = rootPath;
    if (progress) {
        progress(report);
    }
    return walk.root;
}

} // namespace detail
} // namespace qnt::DiskScanner
