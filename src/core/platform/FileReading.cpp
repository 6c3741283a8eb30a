#include "platform/FileReading.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt::FileReading {

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit) {
    // O_NONBLOCK: a bundle may hold a named pipe under a metadata file's name; opening it
    // for reading would otherwise wait for a writer for ever. Regular files ignore the flag.
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) >= limit) {
        return std::nullopt;
    }
    // The file may grow between fstat and read: never take in more than the limit. Room for what
    // it holds now and one byte more (which tells of growth) is made at first, rather than the
    // limit: a small file costs no more than its size.
    std::string bytes(std::min(limit, static_cast<std::size_t>(st.st_size) + 1), '\0');
    std::size_t total = 0;
    while (total < limit) {
        if (total == bytes.size()) {
            bytes.resize(std::min(limit, bytes.size() * 2));
        }
        const ssize_t got = read(fd.get(), bytes.data() + total, bytes.size() - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    if (total >= limit) {
        return std::nullopt;
    }
    bytes.resize(total);
    return bytes;
}

} // namespace qnt::FileReading
