/*
 * Checks the fixed table of seventeen LeftoverKind values and their raw names, icons and texts in
 * the interface language. It then checks LeftoverItem's home-folder shortening, equality and
 * hashing, and which listed items LeftoverSelection takes for a ticked folder. Titles and notes
 * are read from L10n at each call, so the language test resets the language to system at its end.
 * FreshDefaults gives that test its own settings while it changes the language.
 */
#include "model/Leftover.h"

#include "FreshDefaults.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qnt {
namespace {

TEST(LeftoverKindTest, SeventeenKindsInOrderWithRawValues) {
    const auto& all = LeftoverKinds::allCases();
    ASSERT_EQ(all.size(), 17U);
    EXPECT_EQ(all.front(), LeftoverKind::appBundle);
    EXPECT_EQ(all[6], LeftoverKind::groupContainer);
    EXPECT_EQ(all.back(), LeftoverKind::other);
    // Every kind needs its own icon; a repeated icon would shrink the set below 17.
    std::unordered_set<std::string_view> icons;
    for (LeftoverKind kind : all) {
        EXPECT_EQ(LeftoverKinds::fromRawValue(LeftoverKinds::rawValue(kind)), kind);
        EXPECT_FALSE(LeftoverKinds::title(kind).empty());
        EXPECT_FALSE(LeftoverKinds::note(kind).empty());
        icons.insert(LeftoverKinds::icon(kind));
    }
    EXPECT_EQ(icons.size(), 17U);
    EXPECT_EQ(LeftoverKinds::rawValue(LeftoverKind::groupContainer), "groupContainer");
    EXPECT_EQ(LeftoverKinds::icon(LeftoverKind::appBundle), "app.fill");
    // Parsing is exact: a case change, an empty string or a trailing space gives no kind.
    for (const char* unknown : {"AppBundle", "", "appbundle", "appBundle "}) {
        EXPECT_EQ(LeftoverKinds::fromRawValue(unknown), std::nullopt) << unknown;
    }
}

TEST(LeftoverKindTest, TextsFollowTheInterfaceLanguageButACopiedNoteDoesNot) {
    test::FreshDefaults defaults;
    L10n::setLanguage(AppLanguage::en);
    EXPECT_EQ(LeftoverKinds::title(LeftoverKind::appBundle), "Application");
    LeftoverItem item;
    // The note is copied into the item as text, so it keeps the language it was read in.
    item.note = LeftoverKinds::note(LeftoverKind::appBundle);
    EXPECT_EQ(item.note, "The application itself. Removing it uninstalls the app.");

    L10n::setLanguage(AppLanguage::de);
    EXPECT_EQ(LeftoverKinds::title(LeftoverKind::appBundle), "Programm");
    EXPECT_EQ(LeftoverKinds::note(LeftoverKind::appBundle),
              "Das Programm selbst. Wird es entfernt, ist die App deinstalliert.");
    EXPECT_EQ(item.note, "The application itself. Removing it uninstalls the app.");
    // Restores the system language so later tests see the usual texts.
    L10n::setLanguage(AppLanguage::system);
}

TEST(LeftoverItemTest, DisplayPathShortensTheHomeFolderByPlainPrefix) {
    // The home /Users/user is replaced only as a leading run of characters, not as a whole folder.
    // /Users/user2/x therefore becomes ~2/x, while /Users/use, shorter than the home, is left as
    // it is.
    const std::vector<std::pair<std::string, std::string>> table{
        {"/Users/user/Library/Caches/x", "~/Library/Caches/x"},
        {"/Users/user", "~"},
        {"/Applications/X.app", "/Applications/X.app"},
        {"/Users/user2/x", "~2/x"},
        {"/Users/use", "/Users/use"},
    };
    for (const auto& [path, expected] : table) {
        LeftoverItem item;
        item.url = path;
        EXPECT_EQ(item.displayPath("/Users/user"), expected) << path;
    }
}

TEST(LeftoverItemTest, IdentityIsThePathEqualityCoversEveryField) {
    // The fields are given in declaration order. The last one is an identity of kind folder whose
    // file part is changed below through its inode.
    LeftoverItem a{"/Users/u/Library/Caches/x",
                   LeftoverKind::caches,
                   SafetyLevel::safe,
                   "note",
                   "标准路径匹配",
                   true,
                   false,
                   false,
                   4096,
                   3,
                   {},
                   {{7, 42}, ItemIdentity::Kind::folder}};
    LeftoverItem b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<LeftoverItem>{}(a), std::hash<LeftoverItem>{}(b));
    // With fileCount changed the items differ, yet id(), which comes from the path, stays the
    // same.
    b.fileCount = 4;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    b = a;
    // isSystemApp counts in the hash as well as in equality.
    b.isSystemApp = true;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<LeftoverItem>{}(a), std::hash<LeftoverItem>{}(b));
    b = a;
    // The file identity's inode also counts in both equality and hash.
    b.identity.file.inode = 43;
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<LeftoverItem>{}(a), std::hash<LeftoverItem>{}(b));
}

// A ticked folder takes the leftovers listed inside it, and only those: a sibling whose name starts
// like the folder's, or an item of a ticked file, is not held. The folder comes before its content.
TEST(LeftoverSelectionTest, ATickedFolderTakesWhatLiesInsideIt) {
    const auto item = [](std::string url, bool folder) {
        LeftoverItem i;
        i.url = std::move(url);
        i.isDirectory = folder;
        return i;
    };
    const std::vector<LeftoverItem> items{
        item("/h/Caches/foo/Cache", true),   item("/h/Support/Foo/Cache", true),
        item("/h/Support/Foo/Logs", true),   item("/h/Support/Foo Helper/Cache", true),
        item("/h/Support/Foo", true),        item("/h/Prefs/foo.plist", false),
        item("/h/Prefs/foo.plist/x", false),
    };
    const auto urls = [](const std::vector<LeftoverItem>& list) {
        std::vector<std::string> out;
        for (const auto& i : list) {
            out.push_back(i.url);
        }
        return out;
    };
    struct Case {
        std::set<std::string> ticked;
        std::vector<std::string> removed;
    };
    // Ticking Foo takes Foo, Foo/Cache and Foo/Logs, the folder first. "Foo Helper/Cache" shares
    // Foo's leading letters but does not lie inside it. foo.plist/x is not taken because foo.plist
    // is not a folder.
    const Case cases[] = {
        {{"/h/Support/Foo"}, {"/h/Support/Foo", "/h/Support/Foo/Cache", "/h/Support/Foo/Logs"}},
        {{"/h/Support/Foo/Logs", "/h/Support/Foo"}, {"/h/Support/Foo", "/h/Support/Foo/Cache", "/h/Support/Foo/Logs"}},
        {{"/h/Support/Foo/Cache"}, {"/h/Support/Foo/Cache"}},
        {{"/h/Support/Foo Helper/Cache", "/h/Caches/foo/Cache"},
         {"/h/Caches/foo/Cache", "/h/Support/Foo Helper/Cache"}},
        {{"/h/Prefs/foo.plist"}, {"/h/Prefs/foo.plist"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // The removed items are compared in order, so a folder must come before what lies in it.
        EXPECT_EQ(urls(LeftoverSelection::removed(items, c.ticked)), c.removed);
    }
    const std::set<std::string> folder{"/h/Support/Foo"};
    // Logs (item 2) lies in the ticked Foo, and the holder returned is the address of item 4 in
    // the same vector.
    EXPECT_EQ(LeftoverSelection::tickedFolderHolding(items, folder, items[2]), &items[4]);
    // Foo Helper/Cache only shares Foo's leading text, so no ticked folder holds it.
    EXPECT_EQ(LeftoverSelection::tickedFolderHolding(items, folder, items[3]), nullptr);
    EXPECT_EQ(LeftoverSelection::tickedFolderHolding(items, folder, items[4]), nullptr) << "not held by itself";
}

} // namespace
} // namespace qnt
