/*
 * Manages a freedesktop autostart entry that launches the application at login. mainApp points the
 * service at the running executable and the "autostart" folder under the XDG config home.
 * registerItem builds a quoted Exec value, creates the folder, writes the entry to a temporary
 * file and renames it into place. status reports whether that entry exists as a regular file, and
 * unregisterItem deletes it. Failures come back as a readable message, and an empty optional means
 * success.
 */
#include "views/LoginItemService.h"

#include "l10n/L10n.h"
#include "platform/PathUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt {

namespace {

std::string errnoText(int error) {
    return std::strerror(error);
}

std::string configHome() {
    // XDG_CONFIG_HOME is used only when it is absolute. Otherwise, with HOME=/home/u, the result
    // is /home/u/.config; "/tmp" stands in when HOME is unset or empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && PathUtils::isAbsolute(xdg)) {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return PathUtils::appending(home != nullptr && *home != '\0' ? home : "/tmp", ".config");
}

// mkdir -p; false with errno set when a component cannot be made.
bool makeDirectories(const std::string& path) {
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading '/'. For "/a/b" the loop tries "/a", then the
        // whole "/a/b" once find returns npos.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) {
            continue;
        }
        // New components are created owner-only (0700, subject to the umask). A component that
        // already exists is not an error.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat info {};
    // mkdir also reports EEXIST for a non-directory, so the final stat confirms the whole path
    // really is a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

LoginItemService LoginItemService::mainApp() {
    const QString program = QCoreApplication::applicationFilePath();
    return {PathUtils::appending(configHome(), "autostart"), QFile::encodeName(program).toStdString()};
}

LoginItemService::LoginItemService(std::string autostartDirectory, std::string executable)
    : m_directory(std::move(autostartDirectory)), m_executable(std::move(executable)) {}

std::string LoginItemService::entryPath() const {
    return PathUtils::appending(m_directory, "qntarnivale.desktop");
}

std::optional<std::string> LoginItemService::execValue(const std::string& executable) {
    // Relative paths and paths containing a newline, carriage return or NUL are refused, since any
    // of these would break the Exec line.
    if (!PathUtils::isAbsolute(executable) || executable.find_first_of(std::string("\n\r\0", 3)) != std::string::npos) {
        return std::nullopt;
    }
    // Inside the double quotes of an Exec argument '"', '`', '$' and '\' take a backslash; the
    // entry's string escaping then doubles every backslash, and '%' is written as "%%".
    std::string value = "\"";
    for (char c : executable) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            // For "/opt/a$b" this loop yields "/opt/a\\$b" in the written entry.
            value += "\\\\";
            value += c;
            break;
        case '\\':
            value += "\\\\\\\\";
            break;
        case '%':
            value += "%%";
            break;
        default:
            value += c;
        }
    }
    value += '"';
    return value;
}

LoginItemService::Status LoginItemService::status() const {
    if (m_executable.empty()) {
        // An empty executable means there is nothing to launch, reported apart from a missing
        // entry.
        return Status::notFound;
    }
    struct stat info {};
    return ::stat(entryPath().c_str(), &info) == 0 && S_ISREG(info.st_mode) ? Status::enabled : Status::notRegistered;
}

std::optional<std::string> LoginItemService::registerItem() const {
    const auto exec = execValue(m_executable);
    if (!exec) {
        return L10n::t("找不到应用程序");
    }
    if (!makeDirectories(m_directory)) {
        return errnoText(errno);
    }
    const std::string target = entryPath();
    // The process id in the temporary name keeps concurrent processes from writing the same
    // temporary file.
    const std::string temporary = target + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=QNTarnivale\n"
               "Exec="
            << *exec
            << "\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n";
        out.close();
        if (!out) {
            const int error = errno;
            std::remove(temporary.c_str());
            // A stream failure that left errno at 0 is reported as EIO so the message is never
            // empty.
            return errnoText(error != 0 ? error : EIO);
        }
    }
    // Renaming over the target replaces it in one step, so the autostart folder never holds a
    // half-written entry.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        return errnoText(error);
    }
    return std::nullopt;
}

std::optional<std::string> LoginItemService::unregisterItem() const {
    // An entry that is already gone counts as success.
    if (::unlink(entryPath().c_str()) != 0 && errno != ENOENT) {
        return errnoText(errno);
    }
    return std::nullopt;
}

} // namespace qnt
