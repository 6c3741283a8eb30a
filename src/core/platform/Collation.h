#pragma once

#include <string>
#include <string_view>

namespace qnt::Collation {

// Finder-like order of names: case-insensitive, digit runs compared by their numeric value
// ("a2" before "a10"). Names that differ only in case or width are ordered by their bytes, so
// only identical names give 0 and a sort is the same on every run. Names that are not valid
// UTF-8 compare by their bytes. Thread-safe. Returns <0, 0 or >0.
[[nodiscard]] int localizedStandardCompare(std::string_view a, std::string_view b);

// A byte string whose plain byte order is localizedStandardCompare's order, for sorting many names
// at the cost of one collation each rather than one per comparison. A name that is not valid
// UTF-8 is placed by its readable form (each bad byte as U+FFFD), then by its bytes. Thread-safe.
[[nodiscard]] std::string standardSortKey(std::string_view name);

// Case-insensitive comparison in the user's order, without numeric digit runs. Thread-safe.
[[nodiscard]] int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

// The text in full Unicode case folding, for case-insensitive matching ("Straße" and "STRASSE"
// fold alike). Bytes that are not valid UTF-8 become U+FFFD: fold only to compare, never to name
// a file. Thread-safe.
[[nodiscard]] std::string caseFolded(std::string_view text);

} // namespace qnt::Collation
