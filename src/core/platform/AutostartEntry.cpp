/*
 * Manages one autostart desktop entry file in a given folder for a given program. status looks the
 * file up, registerItem builds its text with an escaped Exec line and writes it atomically, and
 * unregisterItem deletes it. None of them touches the disk when the folder is not an absolute
 * path.
 */
#include "platform/AutostartEntry.h"

#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "platform/ConfigHome.h"
#include "platform/FileWriting.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt {

std::string AutostartEntry::standardDirectory() {
    const std::string base = configHome();
    return base.empty() ? std::string() : PathUtils::appending(base, "autostart");
}

AutostartEntry::AutostartEntry(std::string directory, std::string executable)
    : m_directory(std::move(directory)), m_executable(std::move(executable)) {}

std::string AutostartEntry::entryPath() const {
    return PathUtils::appending(m_directory, "qntarnivale.desktop");
}

bool AutostartEntry::hasFolder() const {
    return PathUtils::isAbsolute(m_directory);
}

std::optional<std::string> AutostartEntry::execValue(const std::string& executable) {
    // The three-character string keeps the NUL, where a plain literal would end.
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
            // Two backslashes go into the file: the entry's string unescaping turns them into one,
            // which then escapes the character inside the quotes, so the path /a$b is written as
            // "/a\\$b".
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

AutostartEntry::Status AutostartEntry::status() const {
    if (m_executable.empty()) {
        return Status::notFound;
    }
    struct stat info {};
    // stat follows links, so a link to a regular file counts as enabled, while a folder of that
    // name does not.
    return hasFolder() && ::stat(entryPath().c_str(), &info) == 0 && S_ISREG(info.st_mode) ? Status::enabled
                                                                                           : Status::notRegistered;
}

std::optional<std::string> AutostartEntry::registerItem() const {
    // The path is checked before any folder is made, so a bad path leaves the disk untouched.
    const auto exec = execValue(m_executable);
    if (!exec) {
        return L10n::t("找不到应用程序");
    }
    if (!hasFolder()) {
        return errorText(ENOENT);
    }
    if (const int error = FileWriting::makeFolders(m_directory); error != 0) {
        return errorText(error);
    }
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=QNTarnivale\n"
                              "Exec=" +
                              *exec +
                              "\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    // Readable by others, as a desktop entry written by any other program would be.
    if (const int error = FileWriting::writeAtomically(entryPath(), entry, 0644); error != 0) {
        return errorText(error);
    }
    return std::nullopt;
}

std::optional<std::string> AutostartEntry::unregisterItem() const {
    // errno is read right after the failing unlink. A missing entry, or no folder at all, counts
    // as success.
    if (hasFolder() && ::unlink(entryPath().c_str()) != 0 && errno != ENOENT) {
        return errorText(errno);
    }
    return std::nullopt;
}

} // namespace qnt
