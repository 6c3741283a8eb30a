#include "engine/FileSizeCalculator.h"

#include "engine/FolderWalk.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string_view>

namespace qnt {
namespace {

using FolderWalk::Entry;
using FolderWalk::Kind;

// Sums a folder on the caller's thread. A folder counts (in dirs and with its own blocks) once
// it could be opened; one that cannot is only an error.
class Totals {
public:
    using Context = std::int64_t; // the folder entry's own allocated bytes
    struct Worker {};

    FileSizeResult result;

    std::optional<Context> enter(const Context&, const Entry& entry, std::string_view, Worker&) {
        return FolderWalk::allocatedSize(entry);
    }
    void entry(const Context&, const Entry& entry, std::string_view, Worker&) {
        if (entry.kind == Kind::unreadableStatus) {
            ++result.errors;
            return;
        }
        // Regular files, links (their own blocks, as du counts them) and other kinds alike: a
        // further name of a multiply-linked file is a file without bytes.
        ++result.files;
        if (m_seenLinks.firstSighting(entry.identity, entry.nlink)) {
            result.bytes += FolderWalk::allocatedSize(entry);
        }
    }
    void opened(const Context& ownBytes, Worker&) {
        ++result.dirs;
        result.bytes += ownBytes;
    }
    void unreadable(const Context&, Worker&) { ++result.errors; }
    void brokenListing(const Context&, Worker&) { ++result.errors; }

private:
    HardLinkSet m_seenLinks;
};

} // namespace

FileSizeResult FileSizeCalculator::measure(const std::string& rawPath) {
    const std::string path = PathUtils::standardize(rawPath);
    struct stat followed {};
    if (::stat(path.c_str(), &followed) != 0) {
        return {};
    }
    Entry root;
    if (!FolderWalk::examine(AT_FDCWD, path.c_str(), root)) {
        return {.bytes = 0, .files = 0, .dirs = 0, .errors = 1};
    }
    if (root.kind != Kind::directory) {
        // A single item, or a link (even one to a folder): never followed, its own blocks only.
        return {.bytes = FolderWalk::allocatedSize(root), .files = 1, .dirs = 0, .errors = 0};
    }
    Totals totals;
    FolderWalk::Walk<Totals> walk(totals, 1);
    (void)walk.run(path, root, FolderWalk::allocatedSize(root));
    return totals.result;
}

} // namespace qnt
