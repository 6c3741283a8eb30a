#pragma once

#include <string>
#include <string_view>

namespace qnt::ShellQuote {

// The word single-quoted for a POSIX shell ("'" becomes "'\''"): the shell reads it back as
// exactly one word holding exactly these bytes, whatever they are ("" gives "''").
[[nodiscard]] std::string quoted(std::string_view word);

} // namespace qnt::ShellQuote
