#pragma once

#include <optional>
#include <string>
#include <string_view>

// Stand-in for the platform's security-scoped bookmarks. Off macOS a bookmark is an opaque blob
// of our own: a short version tag followed by the folder's absolute path bytes, so any name
// (also one that is not valid UTF-8) comes back exactly.
namespace qnt::Bookmarks {

struct Resolution {
    std::string path; // the folder the bookmark names
    bool stale = false;
};

// Bookmark data for a folder; nothing for a relative path. The folder need not exist.
[[nodiscard]] std::optional<std::string> create(std::string_view absolutePath);

// The folder behind bookmark data; nothing only for a malformed blob. A folder that is missing
// right now (an unplugged disk) still resolves, so it keeps its authorisation. Never stale here.
[[nodiscard]] std::optional<Resolution> resolve(std::string_view data);

// Opens access to a resolved folder. Nothing to open off macOS: always succeeds.
[[nodiscard]] bool startAccessing(std::string_view path);

} // namespace qnt::Bookmarks
