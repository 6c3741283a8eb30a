#pragma once

#include "platform/Bookmarks.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

class UserDefaults;

// The bookmark facility the store relies on. `platform()` is the real one; tests hand in their
// own to force stale bookmarks and failures.
struct BookmarkCodec {
    std::function<std::optional<std::string>(std::string_view path)> create;
    std::function<std::optional<Bookmarks::Resolution>(std::string_view data)> resolve;
    std::function<bool(std::string_view path)> startAccessing;

    [[nodiscard]] static BookmarkCodec platform();
};

// The authorised folders the user picked, kept as bookmarks across launches in the user default
// "authorizedDirectoryBookmarks". The folder list may be read from any thread.
class BookmarkStore {
public:
    struct AuthorizedDirectory {
        std::string url;      // the folder as chosen, or as resolved from its bookmark at load
        std::string bookmark; // bookmark data for url
        [[nodiscard]] const std::string& id() const { return url; }
        bool operator==(const AuthorizedDirectory&) const = default;
    };

    // What the folder panel of addUserChosenDirectory is asked to show.
    struct FolderPanelRequest {
        std::string prompt;         // the accept button
        std::string message;        // the explanation above the panel
        std::string startingFolder; // the real home folder
    };
    // Shows a modal panel for one folder; the chosen folder, or nothing when cancelled.
    using FolderPanel = std::function<std::optional<std::string>(const FolderPanelRequest&)>;

    static constexpr std::string_view defaultsKey = "authorizedDirectoryBookmarks";

    // The program's single store over the standard user defaults, created (and loaded) on first use.
    static BookmarkStore& shared();

    // A store over the given settings (tests use their own file). Loads the stored bookmarks.
    explicit BookmarkStore(UserDefaults& defaults, BookmarkCodec codec = BookmarkCodec::platform());
    BookmarkStore(const BookmarkStore&) = delete;
    BookmarkStore& operator=(const BookmarkStore&) = delete;

    // The real home folder of the logged-in account from the user database (never the process's
    // idea of its home), without a trailing "/"; "/Users/<login>" when the database has none.
    [[nodiscard]] static std::string realHomeDirectory();

    // The authorised folders in the order they were added. A consistent copy, from any thread.
    [[nodiscard]] std::vector<AuthorizedDirectory> directories() const;
    // The folders of directories(), in order; read by application discovery on any thread.
    [[nodiscard]] std::vector<std::string> scannableRoots() const;

    // Opens access to every folder (never closed again). Prints one "[BookmarkStore]" line per
    // failure and a summary line; returns the number of successes.
    int startAccessingAll();

    // Adds a folder. False when its standardised path is already stored or no bookmark can be
    // made for it (a relative path); otherwise stores the path as given, saves, returns true.
    // Does not open access.
    bool addDirectory(const std::string& path);

    // Asks for a folder through panel; when one is chosen, adds it (the result of addDirectory is
    // not consulted) and returns it.
    std::optional<std::string> addUserChosenDirectory(const FolderPanel& panel);

    // Removes every entry with exactly the same path text, then saves (also when none matched).
    void removeDirectory(const AuthorizedDirectory& directory);

    // Whether the path ("~" expanded to the real home, "." and ".." resolved) is a stored folder
    // or lies below one; a stored "/" authorises every absolute path.
    [[nodiscard]] bool isPathAuthorized(const std::string& path) const;

    // Called after every change of the folder list, on the thread that made it, outside the lock.
    void setChangeHandler(std::function<void()> handler);

private:
    using List = std::vector<AuthorizedDirectory>;

    void load();
    void save(const List& list);
    void publish(std::shared_ptr<const List> list);
    [[nodiscard]] std::shared_ptr<const List> snapshot() const;

    UserDefaults& m_defaults;
    BookmarkCodec m_codec;
    mutable std::mutex m_mutex;
    std::shared_ptr<const List> m_directories;
    std::function<void()> m_changeHandler;
};

} // namespace qnt
