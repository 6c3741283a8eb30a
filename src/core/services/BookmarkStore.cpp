/*
 * Keeps the user's authorised folders as bookmark data in one user default and hands them out as
 * an immutable shared list. Readers take the current list pointer under the mutex and read it
 * afterwards without locking. Adding and removing build a new list from such a snapshot, save it,
 * then publish it; publishing swaps the pointer and calls the change handler. The constructor
 * loads the stored bookmarks, renews stale ones, and writes back only when something was renewed.
 */
#include "services/BookmarkStore.h"

#include "l10n/L10n.h"
#include "platform/PathUtils.h"
#include "platform/UserDatabase.h"
#include "platform/UserDefaults.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <utility>

namespace qnt {

BookmarkCodec BookmarkCodec::platform() {
    return BookmarkCodec{
        [](std::string_view path) { return Bookmarks::create(path); },
        [](std::string_view data) { return Bookmarks::resolve(data); },
        [](std::string_view path) { return Bookmarks::startAccessing(path); },
    };
}

// The answer is cached for one combination of real user id, USER and LOGNAME. Any change to these
// makes the next call look it up again and replace the cache. The lock is not held during the
// look-up, so two threads may both look it up, and the last one to finish stores its answer.
std::string BookmarkStore::realHomeDirectory() {
    // The protection rules ask for it once per path, and a deletion or a list may hold 100,000:
    // the user database, which takes a read of the accounts file per look-up, is asked once per
    // account (and per name in the environment, which stands in where the database has none).
    struct Asked {
        uid_t uid = 0;
        std::string user;
        std::string logname;
        bool operator==(const Asked&) const = default;
    };
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    const Asked asked{UserDatabase::realUserId(), variable("USER"), variable("LOGNAME")};
    static std::mutex mutex;
    static std::optional<std::pair<Asked, std::string>> answered;
    {
        std::lock_guard lock(mutex);
        if (answered && answered->first == asked) {
            return answered->second;
        }
    }
    const std::string login = UserDatabase::loginName();
    const auto home = UserDatabase::homeDirectory(login);
    // Used when the database gives no home or an empty one: login "ann" gives "/Users/ann".
    std::string answer = home && !home->empty() ? PathUtils::standardize(*home) : "/Users/" + login;
    std::lock_guard lock(mutex);
    answered.emplace(asked, answer);
    return answer;
}

BookmarkStore& BookmarkStore::shared() {
    static BookmarkStore store(UserDefaults::standard());
    return store;
}

BookmarkStore::BookmarkStore(UserDefaults& defaults, BookmarkCodec codec)
    : m_defaults(defaults), m_codec(std::move(codec)), m_directories(std::make_shared<const List>()) {
    load();
}

// The list behind the pointer is never changed, so a caller can keep reading it after the lock is
// released.
std::shared_ptr<const BookmarkStore::List> BookmarkStore::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_directories;
}

std::vector<BookmarkStore::AuthorizedDirectory> BookmarkStore::directories() const {
    return *snapshot();
}

std::vector<std::string> BookmarkStore::scannableRoots() const {
    const auto list = snapshot();
    std::vector<std::string> roots;
    roots.reserve(list->size());
    for (const auto& entry : *list) {
        roots.push_back(entry.url);
    }
    return roots;
}

// The handler runs after the lock is released, so it may call directories or scannableRoots
// without blocking on the non-recursive mutex.
void BookmarkStore::publish(std::shared_ptr<const List> list) {
    {
        std::lock_guard lock(m_mutex);
        m_directories = std::move(list);
    }
    if (m_changeHandler) {
        m_changeHandler();
    }
}

void BookmarkStore::setChangeHandler(std::function<void()> handler) {
    m_changeHandler = std::move(handler);
}

void BookmarkStore::load() {
    const auto stored = m_defaults.object(std::string(defaultsKey));
    const PlistValue::Array* elements = stored ? stored->asArray() : nullptr;
    // A missing key or a value that is not an array publishes nothing, so the change handler is
    // not called.
    if (elements == nullptr) {
        return;
    }
    auto list = std::make_shared<List>();
    bool renewed = false;
    for (const auto& element : *elements) {
        // One damaged element must not cost every other authorisation at the next save.
        const PlistValue::Data* data = element.asData();
        if (data == nullptr) {
            continue;
        }
        const auto resolved = m_codec.resolve(data->bytes);
        if (!resolved) {
            continue;
        }
        // The stored bytes are kept unless renewal succeeds, so a stale bookmark that cannot be
        // re-created stays as it was.
        std::string bookmark = data->bytes;
        if (resolved->stale) {
            if (auto fresh = m_codec.create(resolved->path)) {
                bookmark = std::move(*fresh);
                renewed = true;
            }
        }
        // The url recorded here is the path resolved from the bookmark, not necessarily the text
        // first chosen.
        list->push_back({resolved->path, std::move(bookmark)});
    }
    publish(list);
    // Without a renewal nothing is written, so elements skipped above remain in storage until the
    // next change saves the list.
    if (renewed) {
        save(*list);
    }
}

void BookmarkStore::save(const List& list) {
    PlistValue::Array array;
    array.reserve(list.size());
    for (const auto& entry : list) {
        array.emplace_back(PlistValue::Data{entry.bookmark});
    }
    m_defaults.set(std::string(defaultsKey), PlistValue(std::move(array)));
}

int BookmarkStore::startAccessingAll() {
    const auto list = snapshot();
    int successes = 0;
    for (const auto& entry : *list) {
        // Each entry is tried once; a failure is only counted and printed.
        if (m_codec.startAccessing(entry.url)) {
            ++successes;
        } else {
            std::cout << "[BookmarkStore] startAccessing failed for: " << entry.url << '\n';
        }
    }
    std::cout << "[BookmarkStore] startAccessingAll: " << successes << '/' << list->size() << " succeeded" << std::endl;
    return successes;
}

bool BookmarkStore::addDirectory(const std::string& path) {
    const auto current = snapshot();
    // Duplicates are compared in standardised form, so "/Users/a/../b" matches a stored
    // "/Users/b".
    const std::string standardized = PathUtils::standardize(path);
    for (const auto& entry : *current) {
        if (PathUtils::standardize(entry.url) == standardized) {
            return false;
        }
    }
    auto bookmark = m_codec.create(path);
    if (!bookmark) {
        return false;
    }
    // The list is saved before it is published, so the change handler sees a list that is already
    // stored.
    auto list = std::make_shared<List>(*current);
    list->push_back({path, std::move(*bookmark)});
    save(*list);
    publish(list);
    return true;
}

std::optional<std::string> BookmarkStore::addUserChosenDirectory(const FolderPanel& panel) {
    const FolderPanelRequest request{L10n::t("授权"), L10n::t("选择要授权 QNTarnivale 访问的目录"),
                                     realHomeDirectory()};
    // Without a panel nothing is asked and nothing is added.
    auto chosen = panel ? panel(request) : std::nullopt;
    if (chosen) {
        addDirectory(*chosen);
    }
    return chosen;
}

void BookmarkStore::removeDirectory(const AuthorizedDirectory& directory) {
    const auto current = snapshot();
    auto list = std::make_shared<List>();
    for (const auto& entry : *current) {
        // Paths are matched by exact text without standardising, so "/a/b/" does not remove
        // "/a/b".
        if (entry.url != directory.url) {
            list->push_back(entry);
        }
    }
    save(*list);
    publish(list);
}

bool BookmarkStore::isPathAuthorized(const std::string& path) const {
    std::string expanded = path;
    // Only "~" and "~/…" are expanded; substr(1) keeps the slash, so "~/Docs" becomes the home
    // folder followed by "/Docs".
    if (expanded == "~" || expanded.starts_with("~/")) {
        expanded = realHomeDirectory() + expanded.substr(1);
    }
    const std::string target = PathUtils::standardize(expanded);
    for (const auto& entry : *snapshot()) {
        const std::string folder = PathUtils::standardize(entry.url);
        // The "/" suffix keeps "/a/bc" from counting as lying below "/a/b". A stored "/" would
        // need the prefix "//", so it is tested separately.
        if (target == folder || target.starts_with(folder + "/") || (folder == "/" && target.starts_with("/"))) {
            return true;
        }
    }
    return false;
}

} // namespace qnt
