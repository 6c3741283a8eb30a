#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Path helpers that work on the bytes of a path, as Foundation's path operations do.
namespace qnt::PathUtils {

// Text after the last "/" (the whole text when it holds none); "/" for "/".
// Trailing slashes are ignored ("a/b/" gives "b").
[[nodiscard]] std::string lastComponent(std::string_view path);
// Extension of the last component: the text after its last "."; empty when there is no ".",
// the name starts with its only "." (".zip") or ends with ".".
[[nodiscard]] std::string extension(std::string_view path);
// Path without its last component ("/a/b" gives "/a", "/a" gives "/", "a" gives "").
[[nodiscard]] std::string deletingLastComponent(std::string_view path);
// Whether name is exactly one path component: not empty, not "." or "..", without "/" or NUL.
[[nodiscard]] bool isSingleComponent(std::string_view name);
// base + "/" + component, without doubling a slash.
[[nodiscard]] std::string appending(std::string_view base, std::string_view component);
// Lexical standard form: "." segments dropped, ".." removes the segment before it, repeated
// slashes collapsed, no trailing slash (except "/" itself). Links are not resolved.
[[nodiscard]] std::string standardize(std::string_view path);
[[nodiscard]] bool isAbsolute(std::string_view path);
// Whether path equals ancestor or lies below it, compared by whole components.
[[nodiscard]] bool isSameOrBelow(std::string_view path, std::string_view ancestor);
[[nodiscard]] std::string toLower(std::string_view text); // ASCII only
[[nodiscard]] bool isValidUtf8(std::string_view text);
// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD.
[[nodiscard]] std::string toValidUtf8(std::string_view text);
// The length of the longest start of text, at most size bytes, that splits no well-formed UTF-8
// sequence; every other byte stands for itself. Never less than size - 3 (nor than text's own
// length where that is smaller), so that a name which is not UTF-8 is never cut to nothing.
[[nodiscard]] std::size_t utf8PrefixLength(std::string_view text, std::size_t size);

} // namespace qnt::PathUtils
