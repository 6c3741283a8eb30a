#pragma once

#include <optional>
#include <string>

namespace qnt {

// Starting the program at login, as a freedesktop autostart entry
// ($XDG_CONFIG_HOME/autostart/qntarnivale.desktop) that runs this executable.
class LoginItemService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    // The entry for the running executable in the user's autostart folder.
    static LoginItemService mainApp();
    // autostartDirectory: the folder that holds the entry; executable: the absolute program path.
    LoginItemService(std::string autostartDirectory, std::string executable);

    // enabled while our entry exists; notFound when the executable is unknown.
    [[nodiscard]] Status status() const;
    // Writes the entry (replacing an older one); the error text when that fails.
    [[nodiscard]] std::optional<std::string> registerItem() const;
    // Removes the entry; an entry that is already gone counts as success.
    [[nodiscard]] std::optional<std::string> unregisterItem() const;

    [[nodiscard]] std::string entryPath() const;
    // The desktop entry's Exec value for a program path: quoted and escaped so that spaces,
    // quotes, "$", "`", "\" and "%" stay part of the path. Nothing for a path that an entry cannot
    // carry (relative, or holding a line break or NUL).
    [[nodiscard]] static std::optional<std::string> execValue(const std::string& executable);

private:
    std::string m_directory;
    std::string m_executable;
};

} // namespace qnt
