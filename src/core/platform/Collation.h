#pragma once

#include <string_view>

namespace qnt::Collation {

// Finder-like order of names: case-insensitive, digit runs compared by their numeric value
// ("a2" before "a10"). Names that differ only in case or width are ordered by their bytes, so
// only identical names give 0 and a sort is the same on every run. Names that are not valid
// UTF-8 compare by their bytes. Thread-safe. Returns <0, 0 or >0.
[[nodiscard]] int localizedStandardCompare(std::string_view a, std::string_view b);

// Case-insensitive comparison in the user's order, without numeric digit runs. Thread-safe.
[[nodiscard]] int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

} // namespace qnt::Collation
