#pragma once

#include <optional>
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

// Plural forms. Where a language words a text differently by number, its table holds the forms
// as further entries beside the ordinary one: the key, "#", and the plural category of each
// counted argument in argument order, separated by ",":
//   "%@ 个文件" = "%@ files";
//   "%@ 个文件#one" = "%@ file";
//   "%@ 个子目录 · %@ 个文件#one,other" = "%@ subfolder · %@ files";
// The categories are ICU's: zero, one, two, few, many, other. A count whose form the table lacks
// takes the "other" form, else the ordinary entry, which also serves the text used without one.
inline constexpr char pluralMarker = '#';

// The key of the form of key for the given categories.
[[nodiscard]] std::string pluralKey(std::string_view key, const std::vector<std::string>& categories);

struct PluralForm {
    std::string key;                     // the ordinary key
    std::vector<std::string> categories; // one per counted argument
};
// The ordinary key and the categories of a plural-form key; nothing for an ordinary key or for
// one whose ending names no category (such an entry is never looked up).
[[nodiscard]] std::optional<PluralForm> splitPluralKey(std::string_view key);

} // namespace qnt::StringsTable
