/*
 * Tests the application inventory: finding bundles under a set of roots, reading one bundle's
 * Info.plist and package.json into an InstalledApp with its identifier list and strong and weak
 * sets, and mapping a file path to the app that owns it. Bundles come from the fixture folder
 * named by QNT_FIXTURES_DIR or are built in temporary folders, so each case controls exactly which
 * metadata files exist. discover is checked for listing order and duplicates, makeApp for metadata
 * and name tokens, owner for path matching, and genericTokens for its word list.
 */
#include "services/AppInventory.h"

#include "TestSupport.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;
using Set = std::set<std::string>;
using List = std::vector<std::string>;

// Every relative name in these tests is a suffix of this path, one slash after it.
const std::string fixtureApps = std::string(QNT_FIXTURES_DIR) + "/apps";

// Only the applications folder and the home folder are set; the first field of the aggregate stays
// value-initialised.
AppInventory::Roots rootsWith(const std::string& applications, const std::string& home) {
    return AppInventory::Roots{{}, applications, home};
}

TEST(AppInventoryTest, DiscoversTheFixtureFolderSortedByName) {
    TempDir home;
    const auto apps = AppInventory::discover({}, rootsWith(fixtureApps, home.path()));
    List found;
    for (const auto& app : apps) {
        // Drops the fixture prefix and its slash, so ".../apps/beta.app" becomes "beta.app".
        found.push_back(app.url.substr(fixtureApps.size() + 1));
    }
    // Case-insensitive order of names; a plain file named like a bundle counts only one folder
    // deep, never directly in a root.
    EXPECT_EQ(found, (List{"beta.app", "Chat Desk.app", "Notes.app", "Utilities/Plain.app", "Super Editor.app",
                           "Utilities/Tool Kit.app", "Utilities/Web Pad.app", "zeta.app"}));
}

// One row per fixture bundle: an empty string or nullopt stands where the bundle gives no such
// value, identifiers is compared in order, and strong and weak as sets.
struct ExpectedApp {
    std::string relative;
    std::string bundleID;
    std::string bundleName;
    std::string version;
    std::optional<std::string> executable;
    std::optional<std::string> electronName;
    List identifiers;
    Set strong;
    Set weak;
};

TEST(AppInventoryTest, ReadsEachKindOfBundle) {
    const std::vector<ExpectedApp> table{
        // XML Info.plist behind a byte-order mark; "editor" is too generic to be a token.
        {"Super Editor.app",
         "com.example.supereditor",
         "Super Editor",
         "2.1",
         "SuperEditor",
         std::nullopt,
         {"com.example.supereditor", "super editor", "super editor pro", "supereditor"},
         {"com.example.supereditor", "super editor", "super editor pro"},
         {"supereditor"}},
        // Binary Info.plist whose short version is a number: the bundle version is taken.
        {"beta.app",
         "org.sample.Beta",
         "Beta",
         "7.0.1",
         "beta",
         std::nullopt,
         {"org.sample.beta", "beta"},
         {"org.sample.beta", "beta"},
         {}},
        // Web-runtime bundle: the product name of its package.json joins the names.
        {"Chat Desk.app",
         "com.chatco.desk",
         "Chat Desk",
         "1.0",
         std::nullopt,
         "ChatDesk",
         {"com.chatco.desk", "chatdesk", "chat desk", "desk"},
         {"com.chatco.desk", "chatdesk", "chat desk"},
         {"desk"}},
        // No Info.plist at all.
        {"Notes.app", "", "", "", std::nullopt, std::nullopt, {"notes"}, {"notes"}, {}},
        // Info.plist that is not a property list.
        {"zeta.app", "", "", "", std::nullopt, std::nullopt, {"zeta"}, {"zeta"}, {}},
        // Last words shorter than four characters give no token.
        {"Utilities/Tool Kit.app",
         "net.tools.kit",
         "Tool Kit",
         "",
         std::nullopt,
         std::nullopt,
         {"net.tools.kit", "tool kit"},
         {"net.tools.kit", "tool kit"},
         {}},
        // Broken app/package.json is passed over; an empty product name falls back to the name.
        {"Utilities/Web Pad.app", "", "", "", std::nullopt, "webpad", {"webpad", "web pad"}, {"webpad", "web pad"}, {}},
        // A plain file listed as a bundle.
        {"Utilities/Plain.app", "", "", "", std::nullopt, std::nullopt, {"plain"}, {"plain"}, {}},
    };
    for (const auto& expected : table) {
        SCOPED_TRACE(expected.relative);
        // makeApp is called on each bundle directly, so a row checks the metadata reading alone,
        // apart from any root walking.
        const auto app = AppInventory::makeApp(fixtureApps + "/" + expected.relative);
        EXPECT_EQ(app.bundleID, expected.bundleID);
        EXPECT_EQ(app.bundleName, expected.bundleName);
        EXPECT_EQ(app.version, expected.version);
        EXPECT_EQ(app.executable, expected.executable);
        EXPECT_EQ(app.electronName, expected.electronName);
        EXPECT_EQ(app.identifiers, expected.identifiers);
        EXPECT_EQ(app.strongIdentifiers, expected.strong);
        EXPECT_EQ(app.weakIdentifiers, expected.weak);
        EXPECT_FALSE(app.isSystem);
        // makeApp by itself leaves the size unmeasured: zero and not known.
        EXPECT_EQ(app.size, 0);
        EXPECT_FALSE(app.sizeKnown);
    }
}

TEST(AppInventoryTest, NameTokens) {
    TempDir dir;
    // The helper writes an Info.plist only for a non-empty dictionary, so an empty one gives a
    // bundle whose only name source is its folder.
    const auto bundle = [&dir](const std::string& name, const PlistValue::Dict& info) {
        const std::string url = dir / name;
        test::makeDirs(url + "/Contents");
        if (!info.empty()) {
            test::writeFile(url + "/Contents/Info.plist", PropertyList::toXml(PlistValue(info)));
        }
        return AppInventory::makeApp(url);
    };
    const auto pro = bundle("Pro.app", {});
    EXPECT_TRUE(pro.weakIdentifiers.empty());
    // The three-letter folder name still counts as a strong identifier even though it yields no
    // weak token.
    EXPECT_EQ(pro.strongIdentifiers, Set{"pro"});

    // A name ending in a stop word gives no token; the same word ending the identifier does.
    const auto studio = bundle("Sound Studio.app", {{"CFBundleIdentifier", "com.vendor.studio"}});
    // "studio" becomes a token here because the identifier "com.vendor.studio" ends with it, not
    // because of the name.
    EXPECT_EQ(studio.weakIdentifiers, Set{"studio"});
    EXPECT_EQ(bundle("Video Studio.app", {}).weakIdentifiers, Set{});

    // Characters are counted, not bytes: a two-character Chinese name identifies nothing.
    const auto chinese = bundle("\xe8\xae\xb0\xe4\xba\x8b.app", {});
    EXPECT_TRUE(chinese.strongIdentifiers.empty());
    EXPECT_TRUE(chinese.identifiers.empty());

    // Names are trimmed for the list; upper case is lowered beyond ASCII.
    const auto spaced = bundle("Zed.app", {{"CFBundleName", "  \xc3\x84rger Desk \n"}});
    EXPECT_EQ(spaced.identifiers, (List{"zed", "\xc3\xa4rger desk"}));
    // The strong set keeps the lowered but untrimmed name, while the ordered list holds the
    // trimmed one.
    EXPECT_TRUE(spaced.strongIdentifiers.contains("  \xc3\xa4rger desk \n"));
}

// Padding of exactly the cap makes each file larger than the cap once the surrounding XML or JSON
// is added, so neither is read and only the folder name "Huge" remains, lowered to "huge".
TEST(AppInventoryTest, OversizedMetadataIsNotRead) {
    TempDir dir;
    const std::string url = dir / "Huge.app";
    const std::string padding(AppInventory::maxMetadataBytes, 'x');
    const PlistValue::Dict info{{"CFBundleIdentifier", "com.huge.app"}, {"Padding", padding}};
    test::writeFile(url + "/Contents/Info.plist", PropertyList::toXml(PlistValue(info)));
    test::writeFile(url + "/Contents/Resources/app/package.json",
                    "{\"name\": \"hugeapp\", \"p\": \"" + padding + "\"}");
    const auto app = AppInventory::makeApp(url);
    EXPECT_EQ(app.bundleID, "");
    EXPECT_EQ(app.electronName, std::nullopt);
    EXPECT_EQ(app.identifiers, List{"huge"});

    // Just under the cap both are read.
    const std::string small = dir / "Small.app";
    const PlistValue::Dict smallInfo{{"CFBundleIdentifier", "com.small.app"}, {"Padding", std::string(1000, 'x')}};
    test::writeFile(small + "/Contents/Info.plist", PropertyList::toXml(PlistValue(smallInfo)));
    test::writeFile(small + "/Contents/Resources/app/package.json", "{\"name\": \"smallapp\"}");
    const auto read = AppInventory::makeApp(small);
    EXPECT_EQ(read.bundleID, "com.small.app");
    EXPECT_EQ(read.electronName, std::optional<std::string>("smallapp"));
}

// Each row writes only a package.json; the expected value is the electronName that makeApp should
// derive from it.
TEST(AppInventoryTest, PackageJsonValuesOfTheWrongShapeArePassedOver) {
    TempDir dir;
    // A non-string productName falls back to a string name; with neither a string the result is
    // nullopt, as for a top-level array, an empty file or undecodable bytes; a leading byte-order
    // mark is skipped and surrounding spaces are kept.
    const std::vector<std::pair<std::string, std::optional<std::string>>> table{
        {R"({"productName": 5, "name": "runner"})", "runner"},
        {R"({"productName": ["x"], "name": {"a": 1}})", std::nullopt},
        {R"(["productName", "x"])", std::nullopt},
        {"\xef\xbb\xbf{\"productName\": \"Bom Pad\"}", "Bom Pad"},
        {R"({"productName": "  spaced  "})", "  spaced  "},
        {"", std::nullopt},
        {"\xff\xfe{", std::nullopt},
    };
    // A separate bundle per row, App0.app, App1.app and so on, so no row reads another's file.
    int i = 0;
    for (const auto& [json, expected] : table) {
        const std::string url = dir / ("App" + std::to_string(i++) + ".app");
        test::writeFile(url + "/Contents/Resources/app/package.json", json);
        EXPECT_EQ(AppInventory::makeApp(url).electronName, expected) << json;
    }
}

// Opening a FIFO for reading blocks until a writer appears, so this test only finishes if makeApp
// does not wait on either file; the name then comes from the folder alone.
TEST(AppInventoryTest, NamedPipesInPlaceOfMetadataAreNotWaitedFor) {
    TempDir dir;
    const std::string url = dir / "Piped.app";
    test::makeDirs(url + "/Contents/Resources/app");
    ASSERT_EQ(mkfifo((url + "/Contents/Info.plist").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((url + "/Contents/Resources/app/package.json").c_str(), 0600), 0);
    const auto app = AppInventory::makeApp(url);
    EXPECT_EQ(app.bundleID, "");
    EXPECT_EQ(app.electronName, std::nullopt);
    EXPECT_EQ(app.identifiers, List{"piped"});
}

// The extra root is given twice and sameRoot reaches the fixture folder by a different spelling;
// both are listed once, through the spelling met first.
TEST(AppInventoryTest, EachBundleIsListedOnceThroughTheFirstRootThatReachesIt) {
    TempDir home;
    TempDir extra;
    test::makeDirs(extra / "Sub/Second.app");
    ASSERT_EQ(symlink((fixtureApps + "/Notes.app").c_str(), (extra / "Linked.app").c_str()), 0);
    ASSERT_EQ(symlink((extra / "Nowhere").c_str(), (extra / "Dangling.app").c_str()), 0);
    test::makeDirs(home / "Applications/Mine.app");
    // The same folder as fixtureApps, spelled through "Utilities/..": since extra roots come
    // before the applications root, every fixture bundle is expected under this spelling.
    const std::string sameRoot = fixtureApps + "/Utilities/..";
    const auto apps =
        AppInventory::discover({extra.path(), sameRoot, extra.path()}, rootsWith(fixtureApps, home.path()));
    List found;
    for (const auto& app : apps) {
        found.push_back(app.url);
    }
    // Sorted case-insensitively by file name across roots: Linked.app lands between Chat Desk and
    // Mine, the dangling link is absent, and Sub/Second.app is found one folder deep.
    EXPECT_EQ(found,
              (List{sameRoot + "/beta.app", sameRoot + "/Chat Desk.app", extra / "Linked.app",
                    home / "Applications/Mine.app", sameRoot + "/Notes.app", sameRoot + "/Utilities/Plain.app",
                    extra / "Sub/Second.app", sameRoot + "/Super Editor.app", sameRoot + "/Utilities/Tool Kit.app",
                    sameRoot + "/Utilities/Web Pad.app", sameRoot + "/zeta.app"}));
}

TEST(AppInventoryTest, MissingRootsGiveNothing) {
    EXPECT_TRUE(
        AppInventory::discover({"/nonexistent/root"}, rootsWith("/nonexistent/apps", "/nonexistent/home")).empty());
}

// Builds an app with only the fields owner looks at; everything else keeps its default.
InstalledApp appNamed(const std::string& url, const std::string& bundleID, Set strong, Set weak) {
    InstalledApp app;
    app.url = url;
    app.bundleID = bundleID;
    app.strongIdentifiers = std::move(strong);
    app.weakIdentifiers = std::move(weak);
    return app;
}

TEST(AppInventoryTest, OwnerOfPaths) {
    const std::vector<InstalledApp> apps{
        appNamed("/Applications/Foo.app", "com.foo.app", {"com.foo.app", "foo"}, {}),
        appNamed("/Applications/Super Editor.app", "x.y.supereditor", {"x.y.supereditor", "super editor"},
                 {"supereditor"}),
        appNamed("/Applications/Other Editor.app", "z.supereditor", {"z.supereditor"}, {"supereditor"}),
        appNamed("/Applications/NoID.app", "", {"noid"}, {}),
    };
    // Bundle paths match case-insensitively but need the exact ".app" component; under Library the
    // folder names are case-sensitive, Preferences never matches, and a team or "group." prefix
    // before an identifier still matches.
    const std::vector<std::pair<std::string, std::string>> table{
        {"/Applications/Foo.app", "Foo"},
        {"/Applications/Foo.app/Contents/MacOS/Foo", "Foo"},
        {"/APPLICATIONS/foo.APP/Contents", "Foo"},
        {"/Applications/Foo.appx", ""},
        {"/Users/u/Library/Group Containers/TEAM.x.y.supereditor", "Super Editor"},
        {"/Users/u/Library/Caches/supereditor", "Super Editor"}, // the earlier of two matches wins
        {"/Users/u/Library/Caches/SuperEditor/deep", "Super Editor"},
        {"/Users/u/Library/Application Support/Vendor/sub/foo", "Foo"},
        {"/Users/u/Library/Application Support/a/b/c/foo", ""}, // four levels down
        {"/Users/u/Library/Foo/supereditor", ""},
        {"/Users/u/library/Caches/supereditor", ""},
        {"/Users/u/Library/Caches", ""},
        {"/Users/u/Library", ""},
        {"/Users/u/Library/Logs/x/Library/Caches/foo", ""}, // only the first "Library" counts
        {"/Users/u/Library/Preferences/com.foo.app.plist", ""},
        {"/Users/u/Library/Containers/group.com.foo.app", "Foo"},
        {"/Users/u/Library/Caches/something.", ""}, // no identifier: no bare "." suffix
        {"/Users/u/Library/Cookies/noid", "NoID"},
    };
    for (const auto& [path, expected] : table) {
        const InstalledApp* owner = AppInventory::owner(path, apps);
        // "/Applications/" is 14 characters and ".app" is 4, so for "/Applications/Foo.app" (21
        // characters) this takes substr(14, 3), which is "Foo".
        const std::string name = owner ? owner->url.substr(14, owner->url.size() - 18) : "";
        EXPECT_EQ(name, expected) << path;
    }
    // With no apps to search nothing owns the path, even one inside a bundle.
    EXPECT_EQ(AppInventory::owner("/Applications/Foo.app", {}), nullptr);
}

TEST(AppInventoryTest, GenericTokens) {
    const auto& tokens = AppInventory::genericTokens();
    // The count pins the list, so adding or removing a generic word fails here first; "editor"
    // being present is why "Super Editor" gives no "editor" token.
    EXPECT_EQ(tokens.size(), 45U);
    EXPECT_TRUE(tokens.contains("editor"));
    EXPECT_TRUE(tokens.contains("centre"));
    EXPECT_FALSE(tokens.contains("studio"));
}

} // namespace
} // namespace qnt
