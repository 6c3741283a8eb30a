#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode-aware text questions on UTF-8 bytes, answered the way the platform's string type answers
// them: case folding, trimming, character counts.
namespace qnt::UnicodeText {

// Unicode lower case (root locale); text that is not valid UTF-8 is lower-cased in ASCII only.
[[nodiscard]] std::string lowercased(std::string_view text);
// Unicode lower case of bytes decoded as UTF-8, each invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string lowercasedLossy(std::string_view bytes);
// Without leading and trailing Unicode white space and line breaks.
[[nodiscard]] std::string trimmed(std::string_view text);
// Number of characters (code points), not bytes: a two-character Chinese name counts 2.
[[nodiscard]] std::size_t characterCount(std::string_view text);
// Non-empty pieces of text between separators.
[[nodiscard]] std::vector<std::string> split(std::string_view text, std::string_view separators);

} // namespace qnt::UnicodeText
