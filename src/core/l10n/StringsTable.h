#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qnt::StringsTable {

// The entries of a translation table in the .strings syntax, in file order:
//   /* comment */  // comment
//   "key" = "value";
// with the escapes \" \\ \n \t \r and \Uxxxx. A malformed entry is skipped up to the end of its
// line and reading goes on; a UTF-8 byte-order mark at the start is ignored. Never throws.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> parseEntries(std::string_view text);

// The same as a lookup table; a key given twice keeps its last value.
[[nodiscard]] std::unordered_map<std::string, std::string> parse(std::string_view text);

} // namespace qnt::StringsTable
