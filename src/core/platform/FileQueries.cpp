/*
 * Thin wrappers over opendir, stat and lstat. readFile hands off to FileReading, which refuses
 * anything that is not a regular file.
 */
#include "platform/FileQueries.h"

#include "platform/FileReading.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace qnt::FileQueries {

std::vector<std::string> listNames(const std::string& folder) {
    std::vector<std::string> names;
    // The unique_ptr closes the directory stream on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        // The leading-dot test also drops "." and "..".
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    return names;
}

bool exists(const std::string& path) {
    struct stat st {};
    // stat follows links, and any failure, not only absence, gives false.
    return stat(path.c_str(), &st) == 0;
}

bool isDirectoryFollowingLinks(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isDirectoryItself(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> readFile(const std::string& path, std::size_t limit) {
    return FileReading::readRegularFile(path, limit);
}

} // namespace qnt::FileQueries
