#pragma once

#include <cstddef>
#include <string_view>

// Small text helpers shared by the parsers of system-tool output (extensions inventory and the
// background-task dump). They work on UTF-8 bytes and never read past the text they are given.
namespace qnt::InventoryText {

// The code point starting at text[pos] and its length in bytes; length 0 when the bytes there are
// not a well-formed UTF-8 sequence (or pos is at the end).
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};
[[nodiscard]] CodePoint decodeAt(std::string_view text, std::size_t pos);

// The white space of a regular expression's "\s": tab, line feed, form feed, carriage return and
// the Unicode separators (categories Zs, Zl, Zp).
[[nodiscard]] bool isPatternSpace(char32_t c);
// A decimal digit of any script (category Nd), as a pattern's "\d" reads it.
[[nodiscard]] bool isPatternDigit(char32_t c);

// Text without leading and trailing spaces and tabs.
[[nodiscard]] std::string_view trimSpacesAndTabs(std::string_view text);
// Text without leading and trailing occurrences of one byte.
[[nodiscard]] std::string_view trimByte(std::string_view text, char byte);

[[nodiscard]] bool contains(std::string_view text, std::string_view part);

} // namespace qnt::InventoryText
