#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Questions about files the way the platform's file manager answers them, shared by application
// discovery, the leftover finder and the extension inventory.
namespace qnt::FileQueries {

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

} // namespace qnt::FileQueries
