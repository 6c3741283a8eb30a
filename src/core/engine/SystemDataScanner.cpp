/*
 * Builds the fixed list of locations that make up the system's "System Data" figure, and measures
 * them. A constant table of rows becomes contributors whose paths either join the given home
 * folder or stay absolute. measure walks that list in order with FileSizeCalculator, checks the
 * shared cancellation token before each item, and feeds the progress and per-item callbacks.
 * children lists and sizes one location's direct entries, and localSnapshots runs tmutil and keeps
 * the lines that name Time Machine snapshots. No state is kept between calls except the constant
 * table.
 */
#include "engine/SystemDataScanner.h"

#include "engine/FileSizeCalculator.h"
#include "l10n/L10n.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "services/BookmarkStore.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fts.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace qnt::SystemDataScanner {
namespace {

// One table row of string literals; contributors copies them into owned strings, and title,
// category and explanation stay untranslated source texts.
struct Row {
    const char* id;
    const char* title;
    bool underHome; // path = real home + where; otherwise where is absolute
    const char* where;
    const char* category;
    SafetyLevel safety;
    const char* explanation;
};

using S = SafetyLevel;

// The order is the order of the page's rows within their groups.
const Row rows[] = {
    {"user-caches", "用户缓存", true, "/Library/Caches", "缓存", S::safe,
     "应用运行时生成的缓存。可以安全删除，应用会重新生成；首次打开可能变慢。"},
    {"app-support", "应用数据", true, "/Library/Application Support", "应用数据", S::caution,
     "应用的配置、数据库、插件和用户数据。可能包含文稿、登录状态或项目数据。"},
    {"containers", "沙盒容器", true, "/Library/Containers", "应用数据", S::caution,
     "沙盒应用的独立容器，可能包含文稿、数据库和登录状态。"},
    {"group-containers", "应用组容器", true, "/Library/Group Containers", "应用数据", S::dangerous,
     "同一开发者的多个应用共享的数据，可能被其它应用使用。"},
    {"derived-data", "Xcode 构建缓存", true, "/Library/Developer/Xcode/DerivedData", "开发", S::safe,
     "Xcode 编译产生的中间产物和索引，常见占用几十 GB。可以安全删除，重新构建会生成。"},
    {"xcode-archives", "Xcode 归档", true, "/Library/Developer/Xcode/Archives", "开发", S::caution,
     "用于提交 App Store 的 .xcarchive 归档。删除后无法从 Organizer 重新导出该版本。"},
    {"device-support", "真机调试符号", true, "/Library/Developer/Xcode/iOS DeviceSupport", "开发", S::safe,
     "连接 iPhone/iPad 调试时生成的系统符号缓存，可安全删除，下次连接会重建。"},
    {"simulators", "iOS 模拟器", true, "/Library/Developer/CoreSimulator", "开发", S::caution,
     "模拟器设备、运行时与 App 数据。删除会移除模拟器中的数据。"},
    {"ios-backups", "iOS 设备备份", true, "/Library/Application Support/MobileSync/Backup", "备份", S::caution,
     "通过 Finder/iTunes 创建的本地 iPhone/iPad 备份，通常很大；删除后本地备份不可恢复。"},
    {"mail", "邮件数据", true, "/Library/Mail", "通信", S::dangerous,
     "「邮件」App 的本地邮箱、附件和索引。IMAP 账户可重新下载，本地邮箱无法恢复。"},
    {"messages", "信息数据", true, "/Library/Messages", "通信", S::dangerous,
     "iMessage/短信数据库与附件。删除会永久丢失本机聊天记录。"},
    {"icloud", "iCloud 云盘", true, "/Library/Mobile Documents", "云盘", S::dangerous,
     "iCloud Drive 的本地副本。删除本地文件可能同步删除云端内容。"},
    {"cloud-storage", "第三方云盘缓存", true, "/Library/CloudStorage", "云盘", S::dangerous,
     "Dropbox、Google Drive、OneDrive 等云盘的本地缓存与占位文件。"},
    {"docker", "Docker 虚拟机", true, "/Library/Containers/com.docker.docker/Data/vms", "虚拟机", S::caution,
     "Docker Desktop 的 Linux 虚拟机磁盘。删除会移除镜像、容器和卷，需要重新拉取。"},
    {"orbstack", "OrbStack", true, "/.orbstack", "虚拟机", S::caution,
     "OrbStack 的虚拟机与镜像数据。请先确认没有正在运行的容器。"},
    {"ollama", "Ollama 模型", true, "/.ollama/models", "虚拟机", S::caution,
     "本地大模型的权重文件，通常几十 GB。删除后需要重新下载。"},
    {"lmstudio", "LM Studio 模型", true, "/.lmstudio", "虚拟机", S::caution,
     "LM Studio 下载的本地模型。删除后需要重新下载。"},
    {"homebrew-cache", "Homebrew 缓存", true, "/Library/Caches/Homebrew", "缓存", S::safe,
     "Homebrew 下载的安装包与缓存，可安全删除；也可用 brew cleanup 清理。"},
    {"trash", "废纸篓", true, "/.Trash", "废纸篓", S::safe, "已删除但尚未清空的文件。清空废纸篓才会真正释放空间。"},
    {"system-caches", "系统缓存", false, "/Library/Caches", "缓存", S::caution,
     "macOS 系统与系统组件的缓存。删除前建议先退出相关应用，系统会在需要时重建。"},
    {"system-logs", "系统日志", false, "/Library/Logs", "日志", S::safe,
     "系统级日志文件，可安全删除以释放空间，系统会在需要时重新生成。"},
    {"private-var-log", "私有日志", false, "/private/var/log", "日志", S::caution,
     "系统后台服务（如 apsd、corecaptured 等）的日志。可删除，但正在使用的文件不会被移除。"},
    {"swap-files", "交换文件", false, "/private/var/vm", "内存", S::dangerous,
     "macOS 的休眠镜像（sleepimage）和交换文件（swapfile）。休眠镜像可安全删除，交换文件由系统管理，不建议手动删除。"},
};

// Each trimmed tmutil line is tested against this with starts_with, and removingAll cuts it out of
// the snapshot's name.
constexpr std::string_view snapshotPrefix = "com.apple.TimeMachine.";

// Deleter that lets unique_ptr call fts_close on every return from reachesFileBytes, including the
// early true inside the loop.
struct FtsCloser {
    void operator()(FTS* fts) const { ::fts_close(fts); }
};

// Whether the walk of path reaches any non-directory entry that occupies blocks. Stops at the
// first one, so a location that is readable in the main costs next to nothing here.
bool reachesFileBytes(const std::string& path) {
    // fts_open takes a null-terminated array of char*, hence the cast of the string's buffer; path
    // is the caller's reference and outlives the walk.
    char* paths[] = {const_cast<char*>(path.c_str()), nullptr};
    // FTS_PHYSICAL reports symbolic links as themselves instead of following them; FTS_NOCHDIR
    // leaves the process's working directory alone during the walk.
    std::unique_ptr<FTS, FtsCloser> fts(::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR, nullptr));
    // A walk that cannot even start counts as reaching no bytes, which measure turns into an
    // access error when errors were also seen.
    if (!fts) {
        return false;
    }
    // Directories, unreadable folders and error entries are passed over; only regular files
    // (FTS_F) and other non-directory types (FTS_DEFAULT) can end the walk early.
    while (FTSENT* entry = ::fts_read(fts.get())) {
        // Allocated blocks rather than st_size, matching the allocated bytes that measure reports;
        // a file with no blocks is not taken as proof.
        if ((entry->fts_info == FTS_F || entry->fts_info == FTS_DEFAULT) && entry->fts_statp != nullptr &&
            entry->fts_statp->st_blocks > 0) {
            return true;
        }
    }
    // The whole tree was walked without one allocated file: it holds none, or none could be
    // reached.
    return false;
}

// stat follows symbolic links, so a link whose target is missing counts as absent.
bool existsAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Returns a view into line, valid only while that text lives; e.g. "  com.apple.TimeMachine.x\r"
// becomes "com.apple.TimeMachine.x", and an all-space line becomes empty.
std::string_view trimmed(std::string_view line) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = line.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    // first is not npos here, so find_last_not_of finds a character at or after first and the
    // length is at least 1.
    return line.substr(first, line.find_last_not_of(space) - first + 1);
}

// Removes every non-overlapping occurrence, scanning left to right; e.g. removing "ab" from
// "xabyab" gives "xy".
std::string removingAll(std::string_view text, std::string_view part) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto found = text.find(part, at);
        if (found == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, found - at));
        // The scan resumes after the match, so a removed occurrence is never matched again.
        at = found + part.size();
    }
    return out;
}

} // namespace

std::vector<SystemDataContributor> contributors() {
    return contributors(BookmarkStore::realHomeDirectory());
}

std::vector<SystemDataContributor> contributors(std::string_view home) {
    std::vector<SystemDataContributor> list;
    list.reserve(std::size(rows));
    for (const Row& row : rows) {
        SystemDataContributor item;
        item.id = row.id;
        item.title = row.title;
        // Plain concatenation: home "/Users/a" with "/Library/Caches" gives
        // "/Users/a/Library/Caches"; a home ending in "/" would double the separator.
        item.path = row.underHome ? std::string(home) + row.where : std::string(row.where);
        item.category = row.category;
        item.safety = row.safety;
        item.explanation = row.explanation;
        // Every row outside the home folder is marked as needing admin; isProtected and
        // canOpenInFinder keep their defaults.
        item.requiresAdmin = !row.underHome;
        list.push_back(std::move(item));
    }
    return list;
}

// items is taken by value and filled in place, so the caller's list stays unmeasured, and items
// after a cancellation come back with their incoming size and exists.
std::vector<SystemDataContributor> measure(std::vector<SystemDataContributor> items,
                                           const ScanCancellation& cancellation, const ProgressCallback& progress,
                                           const ItemCallback& onItem) {
    const auto n = static_cast<std::int64_t>(items.size());
    const auto report = [&](const SystemDataProgress& p) {
        if (progress) {
            progress(p);
        }
    };
    // The opening report, sent before any item; with an empty list it is the only one.
    report({0, n, "", 0});
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A cancel that arrives during a measurement takes effect at the next iteration, after
        // that item's onItem and completion report.
        if (cancellation.isCancelled()) {
            break;
        }
        SystemDataContributor& item = items[i];
        const std::string title = L10n::t(item.title);
        // Sent before the possibly long measurement so the screen can name the item in progress
        // while sum still excludes it.
        report({static_cast<std::int64_t>(i), n, title, sum});
        // A location that is absent is never walked.
        if (existsAt(item.path)) {
            const FileSizeResult measured = FileSizeCalculator::measure(item.path);
            item.size = measured.bytes;
            item.exists = true;
            // A folder's own entry occupies blocks on most file systems, so the byte total alone
            // never tells an unreadable location from a readable one; the files do.
            item.accessError = measured.errors > 0 && (measured.files == 0 || !reachesFileBytes(item.path));
            // Only existing items add to sum; e.g. sizes 10 and 5 give reports with bytes 0, 0,
            // 10, 10, 15.
            sum += measured.bytes;
        } else {
            // A size from an earlier measurement is cleared, so measuring a list again shows a
            // location that has since disappeared.
            item.size = std::nullopt;
            item.exists = false;
        }
        // onItem sees the finished item before the completion report for it.
        if (onItem) {
            onItem(i, item);
        }
        report({static_cast<std::int64_t>(i) + 1, n, title, sum});
    }
    return items;
}

std::vector<LocalSnapshot> localSnapshots() {
    // The arguments ask for the snapshots of the root volume.
    return parseLocalSnapshots(Process::outputOf({"/usr/bin/tmutil", "listlocalsnapshots", "/"}));
}

std::vector<LocalSnapshot> parseLocalSnapshots(std::string_view output) {
    std::vector<LocalSnapshot> snapshots;
    // Splits on '\n'; a last line without a newline is still read because end falls back to
    // output.size().
    for (std::size_t start = 0; start < output.size();) {
        auto end = output.find('\n', start);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        const std::string_view line = trimmed(output.substr(start, end - start));
        // After the last line, start becomes size() or size() + 1, and either ends the loop.
        start = end + 1;
        if (line.starts_with(snapshotPrefix)) {
            LocalSnapshot snapshot;
            snapshot.id = std::string(line);
            // A line "com.apple.TimeMachine.X.local" gives that whole line as id and "X.local" as
            // name; removingAll also strips any later copy of the prefix.
            snapshot.name = removingAll(line, snapshotPrefix);
            snapshots.push_back(std::move(snapshot));
        }
    }
    return snapshots;
}

std::vector<SystemDataChild> children(const SystemDataContributor& contributor, std::size_t limit) {
    std::vector<SystemDataChild> list;
    // A missing or unreadable location yields an empty list rather than an error.
    DIR* dir = ::opendir(contributor.path.c_str());
    if (dir == nullptr) {
        return list;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Skips ".", ".." and every other entry whose name begins with a dot.
        if (name.empty() || name[0] == '.') {
            continue;
        }
        SystemDataChild child;
        child.id = PathUtils::appending(contributor.path, name);
        child.url = child.id;
        child.name = name;
        child.risk = contributor.safety;
        struct stat st {};
        // fstatat relative to the open directory, with AT_SYMLINK_NOFOLLOW, describes the link
        // itself, so a link to a folder is not reported as a directory.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            child.isDirectory = S_ISDIR(st.st_mode);
            child.identity = ItemIdentity::of(st);
        } else {
            // With no stat, d_type is the fallback; DT_UNKNOWN counts as not a directory, and
            // identity keeps its default.
            child.isDirectory = entry->d_type == DT_DIR;
        }
        list.push_back(std::move(child));
    }
    ::closedir(dir);
    // Sizes are measured after closedir, so the directory stream is not held open during each
    // child's possibly long walk.
    for (auto& child : list) {
        FileSizeResult measured = FileSizeCalculator::measure(child.id);
        child.size = measured.bytes;
        child.linked = std::move(measured.linked);
    }
    // Every entry is measured before the cut, so limit bounds the list but not the work: 500
    // entries with limit 20 still mean 500 measurements.
    std::stable_sort(list.begin(), list.end(),
                     [](const SystemDataChild& a, const SystemDataChild& b) { return a.size > b.size; });
    if (list.size() > limit) {
        list.resize(limit);
    }
    return list;
}

} // namespace qnt::SystemDataScanner
