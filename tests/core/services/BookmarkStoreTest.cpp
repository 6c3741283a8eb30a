/*
 * Checks Bookmarks, which packs an absolute path into a blob and resolves it back, and
 * BookmarkStore, which keeps bookmarked folders in UserDefaults under defaultsKey as an array of
 * data elements. The store loads on construction and skips damaged elements without rewriting
 * them. It renews stale bookmarks through its BookmarkCodec and saves them at once, and it saves
 * after adding or removing. isPathAuthorized compares normalised paths against the stored folders.
 * A custom codec lets tests mark bookmarks stale, make creation fail, fail startAccessing and
 * record its calls.
 */
#include "services/BookmarkStore.h"

#include "TestSupport.h"
#include "platform/Bookmarks.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;

// The url of each entry in store order; for these bookmarks it equals the path that was added.
std::vector<std::string> urls(const BookmarkStore& store) {
    std::vector<std::string> result;
    for (const auto& entry : store.directories()) {
        result.push_back(entry.url);
    }
    return result;
}

// Reads the saved array straight from defaults, so tests see what was persisted rather than the
// store's in-memory list; a non-data element shows as "<not data>".
std::vector<std::string> storedBlobs(const UserDefaults& defaults) {
    std::vector<std::string> blobs;
    const auto array = defaults.array(std::string(BookmarkStore::defaultsKey));
    // value_or turns a missing array into an empty list.
    for (const auto& element : array.value_or(PlistValue::Array{})) {
        blobs.push_back(element.asData() ? element.asData()->bytes : "<not data>");
    }
    return blobs;
}

// Paths are byte strings: bytes that are not UTF-8 must come back unchanged through create and
// resolve.
TEST(BookmarksTest, BlobKeepsEveryByteOfThePath) {
    const std::string odd = "/Volumes/Disk/caf\xe9 \xff\xfe/x";
    const auto blob = Bookmarks::create(odd);
    ASSERT_TRUE(blob);
    const auto resolved = Bookmarks::resolve(*blob);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, odd);
    EXPECT_FALSE(resolved->stale);
    EXPECT_TRUE(Bookmarks::startAccessing(odd));
}

TEST(BookmarksTest, OnlyRelativePathsAndMalformedBlobsFail) {
    EXPECT_FALSE(Bookmarks::create("relative/folder"));
    EXPECT_FALSE(Bookmarks::create(""));
    // A folder that is not there right now (an unplugged disk) keeps its bookmark.
    const auto missing = Bookmarks::create("/Volumes/Unplugged/Projects");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(Bookmarks::resolve(*missing));

    // None of these, from an empty blob to a bare path without the blob prefix, may resolve.
    for (const std::string& blob : {std::string(), std::string("/Users/u"), std::string("QNTB\x01", 5),
                                    std::string("QNTB\x01relative", 13), std::string("QNTB\x09/Users/u", 13)}) {
        EXPECT_FALSE(Bookmarks::resolve(blob)) << blob;
    }
}

// settingsFile lies in the test's own temporary folder, so a second UserDefaults on the same file
// sees what the first one saved.
class BookmarkStoreTest : public ::testing::Test {
protected:
    std::string settingsFile() const { return m_dir / "defaults.plist"; }

    TempDir m_dir;
};

TEST_F(BookmarkStoreTest, SurvivesARestartIncludingNamesThatAreNotUtf8) {
    const std::string plain = m_dir / "Projects";
    const std::string odd = m_dir / "Fotos \xff\xfe caf\xe9";
    {
        // Scoped so this UserDefaults and store are gone before the settings file is reopened
        // below.
        UserDefaults defaults(settingsFile());
        BookmarkStore store(defaults);
        EXPECT_TRUE(store.directories().empty());
        EXPECT_TRUE(store.addDirectory(plain));
        EXPECT_TRUE(store.addDirectory(odd));
        // The folder need not exist to be added, and it survives the reload.
        EXPECT_TRUE(store.addDirectory("/Volumes/Unplugged"));
    }
    UserDefaults reopened(settingsFile());
    BookmarkStore restarted(reopened);
    EXPECT_EQ(urls(restarted), (std::vector<std::string>{plain, odd, "/Volumes/Unplugged"}));
    // Every stored folder is scannable, in the same order.
    EXPECT_EQ(restarted.scannableRoots(), urls(restarted));
    // A file below a stored folder is authorized even when the folder's name is not UTF-8.
    EXPECT_TRUE(restarted.isPathAuthorized(odd + "/IMG_0001.jpg"));
}

TEST_F(BookmarkStoreTest, AddingTheSameFolderTwiceStoresItOnce) {
    UserDefaults defaults(settingsFile());
    BookmarkStore store(defaults);
    int changes = 0;
    store.setChangeHandler([&changes] { ++changes; });
    EXPECT_TRUE(store.addDirectory("/Users/u/Documents"));
    // Duplicates are found after normalising "..", doubled slashes and a trailing slash; relative
    // paths are refused. The change handler fires only for the one successful add.
    EXPECT_FALSE(store.addDirectory("/Users/u/Documents/../Documents"));
    EXPECT_FALSE(store.addDirectory("/Users/u//Documents/"));
    EXPECT_FALSE(store.addDirectory("relative/Documents"));
    EXPECT_EQ(storedBlobs(defaults).size(), 1U);
    EXPECT_EQ(changes, 1);
}

TEST_F(BookmarkStoreTest, KeepsTheFolderAsGiven) {
    UserDefaults defaults(settingsFile());
    BookmarkStore store(defaults);
    EXPECT_TRUE(store.addDirectory("/Users/u/a/../Music"));
    // The stored url keeps the spelling that was passed in, while authorization uses its
    // normalised form, so /Users/u/Music/x counts as inside.
    EXPECT_EQ(urls(store), std::vector<std::string>{"/Users/u/a/../Music"});
    EXPECT_TRUE(store.isPathAuthorized("/Users/u/Music/x"));
}

TEST_F(BookmarkStoreTest, RemovingDropsEveryEntryWithTheSamePathAndAlwaysSaves) {
    UserDefaults defaults(settingsFile());
    const std::string a = *Bookmarks::create("/Users/u/A");
    const std::string b = *Bookmarks::create("/Users/u/B");
    defaults.set(std::string(BookmarkStore::defaultsKey),
                 PlistValue(PlistValue::Array{PlistValue::Data{a}, PlistValue::Data{b}, PlistValue::Data{a}}));
    BookmarkStore store(defaults);
    // Loading keeps the duplicate A, so the list starts with three entries.
    ASSERT_EQ(store.directories().size(), 3U);
    // Only the path takes part in matching: the second member does not match anything, yet both A
    // entries go.
    store.removeDirectory({"/Users/u/A", "whatever"});
    EXPECT_EQ(urls(store), std::vector<std::string>{"/Users/u/B"});
    EXPECT_EQ(storedBlobs(defaults), std::vector<std::string>{b});

    // Nothing matches, yet the stored value is rewritten from the list (a stray element goes).
    defaults.set(std::string(BookmarkStore::defaultsKey),
                 PlistValue(PlistValue::Array{PlistValue::Data{b}, PlistValue("junk")}));
    store.removeDirectory({"/Users/u/Nothing", ""});
    EXPECT_EQ(storedBlobs(defaults), std::vector<std::string>{b});
    // The comparison is plain text: another spelling of B's path removes nothing.
    store.removeDirectory({"/Users/u/./B", ""});
    EXPECT_EQ(urls(store), std::vector<std::string>{"/Users/u/B"});
}

TEST_F(BookmarkStoreTest, AuthorizedPaths) {
    UserDefaults defaults(settingsFile());
    BookmarkStore store(defaults);
    EXPECT_FALSE(store.isPathAuthorized("/Users/u/Projects"));
    ASSERT_TRUE(store.addDirectory("/Users/u/Projects"));
    // After normalising, a path is inside a folder if it equals the folder or continues it after a
    // slash, so "/Users/u/ProjectsOld" shares the text prefix but is refused.
    const std::vector<std::pair<std::string, bool>> cases{
        {"/Users/u/Projects", true},
        {"/Users/u/Projects/", true},
        {"/Users/u/Projects/a/b", true},
        {"/Users/u/Projects/../Projects/x", true},
        {"/Users/u/ProjectsOld", false},
        {"/Users/u", false},
        {"/", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(store.isPathAuthorized(path), expected) << path;
    }

    // With the root folder stored, every absolute path is inside, but a relative path still is
    // not.
    ASSERT_TRUE(store.addDirectory("/"));
    EXPECT_TRUE(store.isPathAuthorized("/"));
    EXPECT_TRUE(store.isPathAuthorized("/etc/hosts"));
    EXPECT_FALSE(store.isPathAuthorized("relative"));
}

TEST_F(BookmarkStoreTest, TildeMeansTheRealHomeFolder) {
    UserDefaults defaults(settingsFile());
    BookmarkStore store(defaults);
    ASSERT_TRUE(store.addDirectory(BookmarkStore::realHomeDirectory()));
    // A leading "~" expands to realHomeDirectory before the comparison.
    EXPECT_TRUE(store.isPathAuthorized("~"));
    EXPECT_TRUE(store.isPathAuthorized("~/Desktop/x"));
}

TEST_F(BookmarkStoreTest, LoadSkipsDamagedElementsAndKeepsTheOthers) {
    UserDefaults defaults(settingsFile());
    const std::string good1 = *Bookmarks::create("/Users/u/One");
    const std::string good2 = *Bookmarks::create("/Users/u/Two");
    const PlistValue::Array stored{PlistValue::Data{good1}, PlistValue("not a bookmark"), PlistValue::Data{"garbage"},
                                   PlistValue::Data{good2}};
    defaults.set(std::string(BookmarkStore::defaultsKey), PlistValue(stored));

    BookmarkStore store(defaults);
    // The string element and the undecodable data are skipped on load; the good entries keep their
    // order.
    EXPECT_EQ(urls(store), (std::vector<std::string>{"/Users/u/One", "/Users/u/Two"}));
    // Loading alone rewrites nothing.
    EXPECT_EQ(defaults.array(std::string(BookmarkStore::defaultsKey)), stored);

    ASSERT_TRUE(store.addDirectory("/Users/u/Three"));
    // The first save writes only the good blobs plus the new one, so the damaged elements are
    // dropped then.
    EXPECT_EQ(storedBlobs(defaults), (std::vector<std::string>{good1, good2, *Bookmarks::create("/Users/u/Three")}));
}

TEST_F(BookmarkStoreTest, LoadIgnoresAValueThatIsNoArray) {
    UserDefaults defaults(settingsFile());
    defaults.set(std::string(BookmarkStore::defaultsKey), PlistValue("oops"));
    BookmarkStore store(defaults);
    // A value that is not an array loads as no folders and stays untouched in defaults.
    EXPECT_TRUE(store.directories().empty());
    EXPECT_EQ(defaults.object(std::string(BookmarkStore::defaultsKey)), PlistValue("oops"));
}

// A codec whose bookmarks for paths containing "stale" resolve as stale, and whose creation
// fails for paths containing "nocreate".
BookmarkCodec staleCodec(std::set<std::string>* started) {
    // Starts from the platform codec and replaces its calls, so blobs made by Bookmarks::create
    // still load.
    BookmarkCodec codec = BookmarkCodec::platform();
    codec.resolve = [](std::string_view data) {
        auto resolved = Bookmarks::resolve(data);
        // A blob counts as renewed once it contains "renewed", which create appends for stale
        // paths, so a renewed bookmark resolves as fresh and is not renewed again.
        if (resolved && resolved->path.find("stale") != std::string::npos &&
            data.find("renewed") == std::string::npos) {
            resolved->stale = true;
        }
        return resolved;
    };
    codec.create = [](std::string_view path) -> std::optional<std::string> {
        if (path.find("nocreate") != std::string_view::npos) {
            return std::nullopt;
        }
        auto blob = Bookmarks::create(path);
        if (blob && path.find("stale") != std::string_view::npos) {
            blob->append("#renewed");
        }
        return blob;
    };
    // Records each path in *started, which must outlive the codec; a path containing "locked"
    // fails.
    codec.startAccessing = [started](std::string_view path) {
        started->insert(std::string(path));
        return path.find("locked") == std::string_view::npos;
    };
    return codec;
}

TEST_F(BookmarkStoreTest, StaleBookmarksAreRenewedAndWrittenBackAtOnce) {
    std::set<std::string> started;
    UserDefaults defaults(settingsFile());
    const std::string stale = *Bookmarks::create("/Users/u/stale");
    const std::string fresh = *Bookmarks::create("/Users/u/fresh");
    defaults.set(std::string(BookmarkStore::defaultsKey),
                 PlistValue(PlistValue::Array{PlistValue::Data{stale}, PlistValue::Data{fresh}}));

    // Loading finds the first blob stale, creates a new one for its path, and saves the array at
    // once with the renewed blob in place; the fresh blob is kept as it was.
    BookmarkStore store(defaults, staleCodec(&started));
    ASSERT_EQ(store.directories().size(), 2U);
    EXPECT_EQ(store.directories()[0].bookmark, stale + "#renewed");
    EXPECT_EQ(storedBlobs(defaults), (std::vector<std::string>{stale + "#renewed", fresh}));
}

TEST_F(BookmarkStoreTest, AFailedRenewalKeepsTheOldDataWithoutSaving) {
    std::set<std::string> started;
    UserDefaults defaults(settingsFile());
    const std::string stale = *Bookmarks::create("/Users/u/stale-nocreate");
    const PlistValue::Array stored{PlistValue::Data{stale}, PlistValue("junk")};
    defaults.set(std::string(BookmarkStore::defaultsKey), PlistValue(stored));

    // Creation fails for this path, so the stale blob stays in memory and nothing is written; the
    // junk element remains in defaults as well.
    BookmarkStore store(defaults, staleCodec(&started));
    ASSERT_EQ(store.directories().size(), 1U);
    EXPECT_EQ(store.directories()[0].bookmark, stale);
    EXPECT_EQ(defaults.array(std::string(BookmarkStore::defaultsKey)), stored);
}

TEST_F(BookmarkStoreTest, StartAccessingAllReportsFailuresAndTheSummary) {
    std::set<std::string> started;
    UserDefaults defaults(settingsFile());
    {
        BookmarkStore empty(defaults, staleCodec(&started));
        testing::internal::CaptureStdout();
        // With no folders the call returns 0 and still prints the 0/0 summary.
        EXPECT_EQ(empty.startAccessingAll(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[BookmarkStore] startAccessingAll: 0/0 succeeded\n");
    }
    BookmarkStore store(defaults, staleCodec(&started));
    ASSERT_TRUE(store.addDirectory("/Users/u/open"));
    ASSERT_TRUE(store.addDirectory("/Users/u/locked"));
    // Only startAccessingAll calls startAccessing, once per folder. It logs each failure before
    // the summary and returns how many succeeded.
    EXPECT_TRUE(started.empty()); // adding opens nothing
    testing::internal::CaptureStdout();
    EXPECT_EQ(store.startAccessingAll(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[BookmarkStore] startAccessing failed for: /Users/u/locked\n"
                                                      "[BookmarkStore] startAccessingAll: 1/2 succeeded\n");
    EXPECT_EQ(started, (std::set<std::string>{"/Users/u/open", "/Users/u/locked"}));
}

TEST_F(BookmarkStoreTest, UserChosenFolderIsAddedAndReturned) {
    UserDefaults defaults(settingsFile());
    BookmarkStore store(defaults);
    BookmarkStore::FolderPanelRequest seen;
    // The panel callback receives a request that starts at the real home folder with a non-empty
    // prompt, and returns the chosen path, or nullopt when cancelled.
    const auto chosen = store.addUserChosenDirectory([&seen](const BookmarkStore::FolderPanelRequest& request) {
        seen = request;
        return std::optional<std::string>("/Users/u/Chosen");
    });
    EXPECT_EQ(chosen, std::optional<std::string>("/Users/u/Chosen"));
    EXPECT_EQ(seen.startingFolder, BookmarkStore::realHomeDirectory());
    EXPECT_FALSE(seen.prompt.empty());
    EXPECT_EQ(urls(store), std::vector<std::string>{"/Users/u/Chosen"});

    // Choosing it again still returns it; a cancelled panel returns nothing.
    EXPECT_TRUE(
        store.addUserChosenDirectory([](const auto&) { return std::optional<std::string>("/Users/u/Chosen"); }));
    EXPECT_FALSE(store.addUserChosenDirectory([](const auto&) { return std::optional<std::string>(); }));
    EXPECT_EQ(store.directories().size(), 1U);
}

} // namespace
} // namespace qnt
