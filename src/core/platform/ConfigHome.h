#pragma once

#include <string>

namespace qnt {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// "<home>/.config" with the home folder from $HOME, or from the user database when $HOME is
// unset or empty. Empty when there is no absolute home folder at all.
[[nodiscard]] std::string configHome();

} // namespace qnt
