#pragma once

#include <optional>
#include <string>

namespace qnt {

// Starting a program at login, as a freedesktop autostart entry (<folder>/qntarnivale.desktop)
// that runs the program.
class AutostartEntry {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    // The user's autostart folder: configHome() + "/autostart"; empty without a home folder.
    [[nodiscard]] static std::string standardDirectory();

    // directory: the folder that holds the entry, an absolute path (without one, as when there is
    // no home folder, nothing is ever written or removed); executable: the absolute program path.
    AutostartEntry(std::string directory, std::string executable);

    // enabled while the entry exists as a file; notFound when the executable is unknown (empty).
    [[nodiscard]] Status status() const;
    // Writes the entry atomically, making its folder when missing and replacing an older entry;
    // the error text when that fails (then no entry, nor any part of one, is left by this call).
    [[nodiscard]] std::optional<std::string> registerItem() const;
    // Removes the entry; an entry that is already gone counts as success.
    [[nodiscard]] std::optional<std::string> unregisterItem() const;

    [[nodiscard]] std::string entryPath() const;
    // The desktop entry's Exec value for a program path: quoted and escaped so that spaces,
    // quotes, "$", "`", "\" and "%" stay part of the path. Nothing for a path that an entry cannot
    // carry (relative, or holding a line break or NUL).
    [[nodiscard]] static std::optional<std::string> execValue(const std::string& executable);

private:
    [[nodiscard]] bool hasFolder() const;

    std::string m_directory;
    std::string m_executable;
};

} // namespace qnt
