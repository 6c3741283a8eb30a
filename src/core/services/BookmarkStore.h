#pragma once

#include <string>

namespace qnt {

// The authorised folders the user picked, kept as bookmarks across launches.
class BookmarkStore {
public:
    // The real home folder of the logged-in account from the user database (never the process's
    // idea of its home), without a trailing "/"; "/Users/<login>" when the database has none.
    [[nodiscard]] static std::string realHomeDirectory();
};

} // namespace qnt
