#include "platform/MountTable.h"

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/PathUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace qnt::MountTable {
namespace {

// Far beyond any real table (a few hundred bytes per mount), small enough to hold in memory.
constexpr std::size_t kMaxTableSize = 64u << 20;

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes a space, tab, line feed and backslash in a path as "\ooo".
std::optional<std::string> decoded(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // No system call can take a path with a NUL byte in it.
    if (out.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return out;
}

// Whether the comma-separated options hold "ro".
bool readOnlyIn(std::string_view options) {
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        if (options.substr(0, comma) == "ro") {
            return true;
        }
        options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
    }
    return false;
}

// The next field of line (up to a space), taken off it.
std::string_view nextField(std::string_view& line) {
    const std::size_t space = line.find(' ');
    const std::string_view field = line.substr(0, space);
    line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    return field;
}

std::optional<Mount> parseLine(std::string_view line) {
    // id, parent id, major:minor, root, mount point, ...
    std::string_view fields[5];
    std::size_t count = 0;
    while (count < 5 && !line.empty()) {
        fields[count++] = nextField(line);
    }
    if (count < 5 || !isDigits(fields[0]) || fields[0].size() > 18) {
        return std::nullopt;
    }
    const std::size_t colon = fields[2].find(':');
    if (colon == std::string_view::npos || !isDigits(fields[2].substr(0, colon)) ||
        !isDigits(fields[2].substr(colon + 1))) {
        return std::nullopt;
    }
    std::optional<std::string> mountPoint = decoded(fields[4]);
    std::optional<std::string> root = decoded(fields[3]);
    if (!mountPoint || mountPoint->empty() || mountPoint->front() != '/' || !root) {
        return std::nullopt;
    }
    Mount mount;
    mount.id = std::stoll(std::string(fields[0]));
    if (isDigits(fields[1]) && fields[1].size() <= 18) {
        mount.parentId = std::stoll(std::string(fields[1]));
    }
    mount.device = fields[2];
    mount.root = std::move(*root);
    mount.mountPoint = std::move(*mountPoint);
    // ... the mount's own options, optional fields, "-", the file system's type, its source and
    // the options of the file system itself.
    mount.readOnly = readOnlyIn(nextField(line));
    while (!line.empty() && nextField(line) != "-") {
    }
    mount.fileSystemType = decoded(nextField(line)).value_or(std::string());
    nextField(line);
    mount.fileSystemReadOnly = readOnlyIn(nextField(line));
    return mount;
}

// Marks every mount that a later one covers. Attaching at a place where a mount is already
// attached stacks the new one on top of it (the new one's parent is the old one); attaching at a
// folder above another mount's place, on the same parent, hides that mount (had it come later,
// it would lie on the new one). A mount lying on a covered one is covered too, but for the one
// stacked on top, which is what its place shows now. Only the parent ids count, never the order
// of the lines: it is not the order of attaching.
void markCovered(std::vector<Mount>& mounts) {
    const std::size_t count = mounts.size();
    std::unordered_map<long long, std::size_t> byId;
    std::unordered_map<long long, std::vector<std::size_t>> onParent;
    for (std::size_t i = 0; i < count; ++i) {
        byId.emplace(mounts[i].id, i);
        onParent[mounts[i].parentId].push_back(i);
    }
    const auto parentOf = [&](std::size_t i) -> std::optional<std::size_t> {
        const auto parent = byId.find(mounts[i].parentId);
        return parent == byId.end() || parent->second == i ? std::nullopt : std::optional(parent->second);
    };
    std::vector<bool> stackedOn(count, false);    // another mount lies on top of it, at its place
    std::vector<bool> underSibling(count, false); // a mount on the same parent lies at a folder above
    for (auto& [parentId, attached] : onParent) {
        // Sorted by mount point, the places below a folder follow it in one run.
        std::sort(attached.begin(), attached.end(),
                  [&](std::size_t a, std::size_t b) { return mounts[a].mountPoint < mounts[b].mountPoint; });
        for (const std::size_t i : attached) {
            if (const auto parent = parentOf(i); parent && mounts[i].mountPoint == mounts[*parent].mountPoint) {
                stackedOn[*parent] = true;
            }
            const std::string& place = mounts[i].mountPoint;
            const std::string inside = place == "/" ? place : place + "/";
            auto it =
                std::lower_bound(attached.begin(), attached.end(), inside,
                                 [&](std::size_t a, const std::string& key) { return mounts[a].mountPoint < key; });
            for (; it != attached.end() && mounts[*it].mountPoint.starts_with(inside); ++it) {
                underSibling[*it] = underSibling[*it] || *it != i; // "/" is inside "/" too
            }
        }
    }
    // Whether a mount's place still leads to it (it may still be stacked on): settled from the
    // top of each chain of parents down.
    enum : std::uint8_t { unknown, visiting, settled };
    std::vector<std::uint8_t> state(count, unknown);
    std::vector<bool> reached(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::size_t> chain;
        for (std::optional<std::size_t> at = i; at && state[*at] == unknown; at = parentOf(*at)) {
            state[*at] = visiting;
            chain.push_back(*at);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const std::size_t at = *it;
            const std::optional<std::size_t> parent = parentOf(at);
            // No parent listed, or parent ids that go round in a circle (a garbled table).
            if (!parent || state[*parent] != settled) {
                reached[at] = !underSibling[at];
            } else if (mounts[at].mountPoint == mounts[*parent].mountPoint) {
                reached[at] = reached[*parent] && !underSibling[at];
            } else {
                reached[at] = reached[*parent] && !stackedOn[*parent] && !underSibling[at];
            }
            state[at] = settled;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        mounts[i].covered = !reached[i] || stackedOn[i];
    }
}

// The part of path below folder ("" for folder itself), or nothing when path is not there.
std::optional<std::string_view> below(std::string_view path, std::string_view folder) {
    if (!PathUtils::isSameOrBelow(path, folder)) {
        return std::nullopt;
    }
    if (folder == "/") {
        return path == "/" ? std::string_view() : path;
    }
    path.remove_prefix(std::min(path.size(), folder.size()));
    return path;
}

// folder followed by rest (as below() gives it: empty, or starting with "/").
std::string joined(std::string_view folder, std::string_view rest) {
    std::string path = folder == "/" ? std::string() : std::string(folder);
    path.append(rest);
    return path.empty() ? std::string("/") : path;
}

// Where realPath, which lies on mount, lies inside its file system: mount's root followed by the
// part of realPath below mount's mount point. Nothing when realPath is not below that mount
// point, or the root is not a path (a namespace file's).
std::optional<std::string> pathInFileSystem(const Mount& mount, std::string_view realPath) {
    const std::optional<std::string_view> inside = below(realPath, mount.mountPoint);
    if (!inside || mount.root.empty() || mount.root.front() != '/') {
        return std::nullopt;
    }
    return joined(mount.root, *inside);
}

// What place gives for each other mount of mount's file system (the same device, a root that is a
// path), in the table's order, from realPath's path inside the file system; nothing when realPath
// is not below mount's mount point.
template <class Place>
std::vector<std::string> placesOnOtherMounts(const std::vector<Mount>& mounts, const Mount& mount,
                                             std::string_view realPath, Place place) {
    std::vector<std::string> places;
    const std::optional<std::string> inFileSystem = pathInFileSystem(mount, realPath);
    if (!inFileSystem) {
        return places;
    }
    for (const Mount& other : mounts) {
        if (other.id == mount.id || other.covered || other.device != mount.device || other.root.empty() ||
            other.root.front() != '/') {
            continue;
        }
        if (std::optional<std::string> found = place(other, *inFileSystem)) {
            places.push_back(std::move(*found));
        }
    }
    return places;
}

} // namespace

std::vector<Mount> parse(std::string_view text) {
    std::vector<Mount> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (auto mount = parseLine(text.substr(0, end))) {
            mounts.push_back(std::move(*mount));
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    markCovered(mounts);
    return mounts;
}

std::optional<std::string> currentText() {
    // Read to its end in pieces: the file reports no size.
    const FileDescriptor fd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 || text.size() + static_cast<std::size_t>(got) > kMaxTableSize) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::vector<Mount>> current() {
    const std::optional<std::string> text = currentText();
    if (!text) {
        return std::nullopt;
    }
    std::vector<Mount> mounts = parse(*text);
    if (mounts.empty()) {
        return std::nullopt;
    }
    return mounts;
}

const Mount* holding(const std::vector<Mount>& mounts, std::string_view realPath) {
    const Mount* best = nullptr;
    std::size_t bestSize = 0;
    for (const Mount& mount : mounts) {
        const std::size_t size = mount.mountPoint.size();
        if (!mount.covered && (best == nullptr || size >= bestSize) &&
            PathUtils::isSameOrBelow(realPath, mount.mountPoint)) {
            best = &mount;
            bestSize = size;
        }
    }
    return best;
}

const Mount* of(const std::vector<Mount>& mounts, int fd, std::string_view fallbackPath) {
    if (const auto attributes = FileAttributes::of(fd, ""); attributes && attributes->mountId != 0) {
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) {
            if (it->id == attributes->mountId) {
                return &*it;
            }
        }
    }
    return holding(mounts, fallbackPath);
}

bool isMountPoint(const std::vector<Mount>& mounts, std::string_view folder) {
    const std::string place = PathUtils::standardize(folder);
    for (const Mount& mount : mounts) {
        if (PathUtils::standardize(mount.mountPoint) == place) {
            return true;
        }
    }
    return false;
}

const Mount* mountedAtOrBelow(const std::vector<Mount>& mounts, std::string_view realPath) {
    const Mount* outermost = nullptr;
    for (const Mount& mount : mounts) {
        if (PathUtils::isSameOrBelow(mount.mountPoint, realPath) &&
            (outermost == nullptr || mount.mountPoint.size() < outermost->mountPoint.size())) {
            outermost = &mount;
        }
    }
    return outermost;
}

std::vector<std::string> samePlaceElsewhere(const std::vector<Mount>& mounts, const Mount& mount,
                                            std::string_view realPath) {
    return placesOnOtherMounts(mounts, mount, realPath, [&mounts](const Mount& other, const std::string& inFileSystem) {
        // other shows other.root at other.mountPoint: what lies below that root lies below it
        // there too, unless a mount attached inside other covers that place.
        const std::optional<std::string_view> rest = below(inFileSystem, other.root);
        std::optional<std::string> place;
        if (rest) {
            place = joined(other.mountPoint, *rest);
            if (holding(mounts, *place) != &other) {
                place.reset();
            }
        }
        return place;
    });
}

std::vector<std::string> showingInside(const std::vector<Mount>& mounts, const Mount& mount,
                                       std::string_view realPath) {
    return placesOnOtherMounts(mounts, mount, realPath, [](const Mount& other, const std::string& inFileSystem) {
        return other.root != inFileSystem && PathUtils::isSameOrBelow(other.root, inFileSystem)
                   ? std::optional(other.mountPoint)
                   : std::nullopt;
    });
}

std::string encoded(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            const auto value = static_cast<unsigned char>(c);
            out += '\\';
            out += static_cast<char>('0' + (value >> 6));
            out += static_cast<char>('0' + ((value >> 3) & 7));
            out += static_cast<char>('0' + (value & 7));
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace qnt::MountTable
