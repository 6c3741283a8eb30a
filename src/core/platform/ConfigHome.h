#pragma once

#include <optional>
#include <string>

namespace qnt {

// The process's own home folder (not the real one that the path rules use): $HOME, else the
// account's entry in the user database; none when neither gives one.
[[nodiscard]] std::optional<std::string> processHome();

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// "<home>/.config" with the process's home folder. Empty when there is no absolute home folder
// at all.
[[nodiscard]] std::string configHome();

} // namespace qnt
