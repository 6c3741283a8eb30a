#pragma once

#include "platform/AutostartEntry.h"

#include <optional>
#include <string>

namespace qnt {

// Starting the program at login: the autostart entry of the running executable. The file work
// is AutostartEntry's; this adds where the running program lies.
class LoginItemService {
public:
    using Status = AutostartEntry::Status;

    // The entry for the running executable in the user's autostart folder.
    static LoginItemService mainApp();
    // autostartDirectory: the folder that holds the entry; executable: the absolute program path.
    LoginItemService(std::string autostartDirectory, std::string executable);

    // enabled while our entry exists; notFound when the executable is unknown.
    [[nodiscard]] Status status() const { return m_entry.status(); }
    // Writes the entry (replacing an older one); the error text when that fails.
    [[nodiscard]] std::optional<std::string> registerItem() const { return m_entry.registerItem(); }
    // Removes the entry; an entry that is already gone counts as success.
    [[nodiscard]] std::optional<std::string> unregisterItem() const { return m_entry.unregisterItem(); }

private:
    AutostartEntry m_entry;
};

} // namespace qnt
