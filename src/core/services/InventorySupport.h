#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File and text questions shared by application discovery and the leftover finder, answered the
// way the platform's file manager and string type answer them.
namespace qnt::InventorySupport {

// Names in a folder, in listing order, hidden entries (a leading ".") skipped; empty when the
// folder cannot be listed.
[[nodiscard]] std::vector<std::string> listNames(const std::string& folder);
// Something exists at path; a symbolic link is followed (a dangling link does not exist).
[[nodiscard]] bool exists(const std::string& path);
// A folder is at path, following a symbolic link.
[[nodiscard]] bool isDirectoryFollowingLinks(const std::string& path);
// The item itself is a folder (a link to a folder is not).
[[nodiscard]] bool isDirectoryItself(const std::string& path);
// The whole file when it is smaller than limit bytes; nothing when it is larger or unreadable.
[[nodiscard]] std::optional<std::string> readFile(const std::string& path, std::size_t limit);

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

} // namespace qnt::InventorySupport
