#include "engine/FileSizeCalculator.h"

#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <fts.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace qnt {
namespace {

std::int64_t allocatedBytes(const struct stat& status) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(status.st_blocks) * 512, 0);
}

class FtsHandle {
public:
    explicit FtsHandle(FTS* fts) : m_fts(fts) {}
    ~FtsHandle() {
        if (m_fts != nullptr) {
            fts_close(m_fts);
        }
    }
    FtsHandle(const FtsHandle&) = delete;
    FtsHandle& operator=(const FtsHandle&) = delete;
    [[nodiscard]] FTS* get() const { return m_fts; }

private:
    FTS* m_fts;
};

FileSizeResult measureFolder(const std::string& path) {
    FileSizeResult result;
    std::vector<char> pathCopy(path.begin(), path.end());
    pathCopy.push_back('\0');
    char* roots[] = {pathCopy.data(), nullptr};
    const FtsHandle fts(fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr));
    if (fts.get() == nullptr) {
        result.errors = 1;
        return result;
    }

    HardLinkSet seenLinks;
    // glibc reports a folder it cannot read first as FTS_D and right after as FTS_DNR; what the
    // first report added is taken back so that the folder counts only as an error.
    const FTSENT* lastFolder = nullptr;
    std::int64_t lastFolderBytes = 0;

    while (const FTSENT* entry = fts_read(fts.get())) {
        const struct stat* status = entry->fts_statp;
        switch (entry->fts_info) {
        case FTS_F:
        case FTS_DEFAULT: {
            if (status == nullptr) {
                break;
            }
            std::int64_t bytes = allocatedBytes(*status);
            if (!seenLinks.firstSighting(FileIdentity::of(*status), status->st_nlink)) {
                bytes = 0;
            }
            result.files += 1;
            result.bytes += bytes;
            break;
        }
        case FTS_SL:
        case FTS_SLNONE:
            result.files += 1;
            break;
        case FTS_D:
            result.dirs += 1;
            lastFolderBytes = status != nullptr ? allocatedBytes(*status) : 0;
            result.bytes += lastFolderBytes;
            lastFolder = entry;
            continue;
        case FTS_DNR:
            if (entry == lastFolder) {
                result.dirs -= 1;
                result.bytes -= lastFolderBytes;
            }
            result.errors += 1;
            break;
        case FTS_ERR:
        case FTS_NS:
            result.errors += 1;
            break;
        default:
            break;
        }
        lastFolder = nullptr;
    }
    return result;
}

} // namespace

FileSizeResult FileSizeCalculator::measure(const std::string& rawPath) {
    const std::string path = PathUtils::standardize(rawPath);
    struct stat followed {};
    if (::stat(path.c_str(), &followed) != 0) {
        return {};
    }
    if (S_ISDIR(followed.st_mode)) {
        return measureFolder(path);
    }
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        return {.bytes = 0, .files = 0, .dirs = 0, .errors = 1};
    }
    return {.bytes = allocatedBytes(own), .files = 1, .dirs = 0, .errors = 0};
}

} // namespace qnt
