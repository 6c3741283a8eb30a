/*
 * Builds a fake home folder under a temporary root, plants files that an application may leave
 * behind in Library, and checks what LeftoverFinder::find returns: path, kind, risk, match reason,
 * size, file count and order. The fixture's rows helper turns results into Row values relative to
 * the home folder, or to the root for the bundle, so expectations read as short paths. Further
 * tests cover which names count as one path component, limits on crash reports and nested
 * listings, measuring with fewer worker threads, and how symbolic links are offered and then
 * deleted through DeletionService.
 */
#include "services/LeftoverFinder.h"

#include "TestSupport.h"
#include "engine/FileSizeCalculator.h"
#include "platform/PathUtils.h"
#include "platform/WorkerThreads.h"
#include "services/DeletionService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;

// Gives a file an exact byte count, so sizes in the expectations can be checked.
std::string bytes(std::size_t count) {
    return std::string(count, 'x');
}

// An application Foo ("x.y.foo") as discovery would describe it.
InstalledApp fooApp(const std::string& bundle) {
    InstalledApp app;
    app.url = bundle;
    app.bundleID = "x.y.foo";
    app.name = "Foo";
    app.bundleName = "Foo";
    // Both identifier lists hold the full ID and the lower-case short name, so folders named "foo"
    // and "x.y.foo" can match, along with "Foo" through the names.
    app.identifiers = {"x.y.foo", "foo"};
    app.strongIdentifiers = {"x.y.foo", "foo"};
    return app;
}

// Compares results by relative path, kind, risk and reason only. Size and note are checked
// separately.
struct Row {
    std::string relative; // to the home folder, or to the temporary root for the bundle
    LeftoverKind kind;
    SafetyLevel risk;
    std::string reason;
};

class LeftoverFinderTest : public ::testing::Test {
protected:
    std::string home() const { return m_root / "home"; }
    std::string lib(const std::string& relative) const { return home() + "/Library/" + relative; }

    // Paths under the home folder are made relative to it, and anything else, such as the bundle,
    // to the temporary root. The +1 drops the slash that separates them.
    std::vector<Row> rows(const std::vector<LeftoverItem>& items) const {
        std::vector<Row> result;
        for (const auto& item : items) {
            const std::string relative = item.url.starts_with(home() + "/") ? item.url.substr(home().size() + 1)
                                                                            : item.url.substr(m_root.path().size() + 1);
            result.push_back({relative, item.kind, item.risk, item.matchReason});
        }
        return result;
    }

    TempDir m_root;
};

// EXPECT_EQ on vectors of Row needs this operator. The stream operator prints enums by their raw
// values in failure messages.
bool operator==(const Row& a, const Row& b) {
    return a.relative == b.relative && a.kind == b.kind && a.risk == b.risk && a.reason == b.reason;
}

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.relative << " [" << LeftoverKinds::rawValue(row.kind) << ", " << SafetyLevels::rawValue(row.risk)
               << ", " << row.reason << "]";
}

TEST_F(LeftoverFinderTest, FindsEveryLeftoverWithKindRiskReasonSizeAndOrder) {
    const std::string bundle = m_root / "Applications/Foo.app";
    test::writeFile(bundle + "/Contents/MacOS/Foo", bytes(200000));
    // Data folder with its own logs and caches, listed separately.
    test::writeFile(lib("Application Support/Foo/data.db"), bytes(20000));
    test::writeFile(lib("Application Support/Foo/Logs/run.log"), bytes(9000));
    test::writeFile(lib("Application Support/Foo/Cache/blob"), bytes(30000));
    test::writeFile(lib("Application Support/x.y.foo/settings.json"), bytes(100));
    test::writeFile(lib("Application Support/Vendor/foo/state"), bytes(50000)); // nested, depth 2
    test::writeFile(lib("Application Support/a/b/c/foo/x"), bytes(10));         // depth 4: not found
    test::writeFile(lib("Application Support/Unrelated/file"), bytes(10));
    // Matched by bundle ID. At 100,000 bytes it is the largest cache, so it leads its kind.
    test::writeFile(lib("Caches/x.y.foo/blob"), bytes(100000));
    test::writeFile(lib("Caches/Vendor/foo/blob"), bytes(1));      // depth 2: found
    test::writeFile(lib("Caches/Vendor/Deep/foo/blob"), bytes(1)); // depth 3: not found
    test::writeFile(lib("Logs/Foo/app.log"), bytes(1));
    test::writeFile(lib("Preferences/x.y.foo.plist"), bytes(100));
    test::writeFile(lib("Preferences/ByHost/x.y.foo.0000-1111.plist"), bytes(100));
    // Another name for the preferences file: the same file is listed once.
    ASSERT_EQ(link(lib("Preferences/x.y.foo.plist").c_str(), lib("Preferences/ByHost/x.y.foo.hardlink.plist").c_str()),
              0);
    // "foobar" follows "x.y.foo" without a dot, so this ByHost file is not Foo's.
    test::writeFile(lib("Preferences/ByHost/x.y.foobar.plist"), bytes(100));
    test::writeFile(lib("Saved Application State/x.y.foo.savedState/window.data"), bytes(100));
    test::makeDirs(lib("Containers/x.y.foo/Data"));
    // Only a group folder ending in "." plus the identifier matches. The plain "foo" folder below
    // is not listed.
    test::makeDirs(lib("Group Containers/TEAMID.x.y.foo"));
    test::makeDirs(lib("Group Containers/foo"));
    test::makeDirs(lib("Group Containers/TEAMIDx.y.foo")); // no dot before the identifier: another's
    test::makeDirs(lib("WebKit/x.y.foo"));
    test::makeDirs(lib("HTTPStorages/x.y.foo"));
    test::makeDirs(lib("Application Scripts/x.y.foo"));
    test::writeFile(lib("Cookies/x.y.foo.binarycookies"), bytes(100));
    test::writeFile(lib("LaunchAgents/x.y.foo.agent.plist"), "<plist/>");
    // This agent's name says nothing about Foo, but its text contains the bundle's executable
    // path, padded to about 6 KB.
    test::writeFile(lib("LaunchAgents/other.plist"),
                    "<string>" + bundle + "/Contents/MacOS/Foo</string>" + bytes(6000));
    // This agent mentions the identifier but is about 600 KB and is not listed. Agent text is
    // therefore searched only up to a size between these two files.
    test::writeFile(lib("LaunchAgents/big.plist"), "<string>x.y.foo</string>" + bytes(600000));
    test::writeFile(lib("LaunchAgents/unrelated.plist"), "<string>com.other</string>");
    ASSERT_EQ(mkfifo(lib("LaunchAgents/pipe.plist").c_str(), 0600), 0); // never waited for
    // Crash reports match "Foo_" and "foo-". "Foobar_" does not match, and neither does a folder
    // named like a report.
    test::writeFile(lib("Logs/DiagnosticReports/Foo_2024-01-01.ips"), bytes(10000));
    test::writeFile(lib("Logs/DiagnosticReports/foo-crash.ips"), bytes(1));
    test::writeFile(lib("Logs/DiagnosticReports/Foobar_1.ips"), bytes(1));
    test::makeDirs(lib("Logs/DiagnosticReports/Foo_folder.ips"));

    InstalledApp app = fooApp(bundle);
    // A system app's bundle is still offered, and only the bundle item is flagged isSystemApp, as
    // the loop below checks.
    app.isSystem = true;
    const auto items = LeftoverFinder::find(app, home());

    const auto safe = SafetyLevel::safe;
    const auto caution = SafetyLevel::caution;
    // Items are grouped by risk (safe, caution, dangerous), then by kind. Within a kind the larger
    // item comes first: 100,000 then 30,000 then 1 byte for caches, and 50,000, 20,000 and 100 for
    // application data.
    const std::vector<Row> expected{
        {"Applications/Foo.app", LeftoverKind::appBundle, safe, "应用安装位置"},
        {"Library/Caches/x.y.foo", LeftoverKind::caches, safe, "标准路径匹配"},
        {"Library/Application Support/Foo/Cache", LeftoverKind::caches, safe, "应用数据内的缓存"},
        {"Library/Caches/Vendor/foo", LeftoverKind::caches, safe, "嵌套目录名称匹配，请确认"},
        {"Library/Application Support/Foo/Logs", LeftoverKind::logs, safe, "应用数据内的日志"},
        {"Library/Logs/Foo", LeftoverKind::logs, safe, "标准路径匹配"},
        {"Library/Saved Application State/x.y.foo.savedState", LeftoverKind::savedState, safe, "标准路径匹配"},
        {"Library/WebKit/x.y.foo", LeftoverKind::webkit, safe, "标准路径匹配"},
        {"Library/HTTPStorages/x.y.foo", LeftoverKind::httpStorages, safe, "标准路径匹配"},
        {"Library/Logs/DiagnosticReports/Foo_2024-01-01.ips", LeftoverKind::crashReports, safe, "崩溃报告匹配"},
        {"Library/Logs/DiagnosticReports/foo-crash.ips", LeftoverKind::crashReports, safe, "崩溃报告匹配"},
        {"Library/Application Support/Vendor/foo", LeftoverKind::appSupport, caution, "嵌套目录名称匹配，请确认"},
        {"Library/Application Support/Foo", LeftoverKind::appSupport, caution, "标准路径匹配"},
        {"Library/Application Support/x.y.foo", LeftoverKind::appSupport, caution, "标准路径匹配"},
        {"Library/Preferences/x.y.foo.plist", LeftoverKind::preferences, caution, "标准路径匹配"},
        {"Library/Preferences/ByHost/x.y.foo.0000-1111.plist", LeftoverKind::preferences, caution,
         "按设备偏好设置匹配"},
        {"Library/Containers/x.y.foo", LeftoverKind::container, caution, "标准路径匹配"},
        {"Library/Application Scripts/x.y.foo", LeftoverKind::applicationScripts, caution, "标准路径匹配"},
        {"Library/LaunchAgents/other.plist", LeftoverKind::launchAgent, caution, "启动项内容引用了该应用"},
        {"Library/LaunchAgents/x.y.foo.agent.plist", LeftoverKind::launchAgent, caution, "启动项名称匹配"},
        {"Library/Cookies/x.y.foo.binarycookies", LeftoverKind::other, caution, "标准路径匹配"},
        {"Library/Group Containers/TEAMID.x.y.foo", LeftoverKind::groupContainer, SafetyLevel::dangerous,
         "Group Container 后缀匹配"},
    };
    EXPECT_EQ(rows(items), expected);

    for (const auto& item : items) {
        SCOPED_TRACE(item.url);
        const FileSizeResult measured = FileSizeCalculator::measure(item.url);
        EXPECT_FALSE(item.requiresAdmin);
        EXPECT_EQ(item.isSystemApp, item.kind == LeftoverKind::appBundle);
        // Only the .ips, plist and binarycookies items are files. Everything else, the bundle
        // included, is a folder.
        EXPECT_EQ(item.isDirectory,
                  item.url.ends_with(".ips") || item.url.ends_with("plist") || item.url.ends_with("binarycookies")
                      ? false
                      : true);
        // The data folder's size leaves out its separately listed Logs and Cache, so no byte is
        // counted twice. Its one file is data.db.
        if (item.url == lib("Application Support/Foo")) {
            // The data folder counts only what is not listed on its own.
            const auto logs = FileSizeCalculator::measure(lib("Application Support/Foo/Logs"));
            const auto cache = FileSizeCalculator::measure(lib("Application Support/Foo/Cache"));
            EXPECT_EQ(item.size, measured.bytes - logs.bytes - cache.bytes);
            EXPECT_EQ(item.fileCount, 1);
            EXPECT_EQ(item.note, "已单列其中的日志/缓存");
        } else {
            EXPECT_EQ(item.size, measured.bytes);
            EXPECT_EQ(item.fileCount, measured.files);
            EXPECT_EQ(item.note, LeftoverKinds::note(item.kind));
        }
    }
    // items[1] is Caches/x.y.foo with its 100,000-byte blob. items[0] is the bundle with its one
    // executable.
    EXPECT_GE(items[1].size, 100000);
    EXPECT_EQ(items[0].fileCount, 1);
}

TEST_F(LeftoverFinderTest, ADataFolderHoldingOnlyLogsAndCachesKeepsOnlyItsOwnEntry) {
    test::writeFile(lib("Application Support/Foo/logs/a.log"), bytes(5000));
    test::writeFile(lib("Application Support/Foo/GPUCache/data_0"), bytes(5000));
    // The bundle path under "gone" does not exist, so the bundle item is absent.
    const auto items = LeftoverFinder::find(fooApp(m_root / "gone/Foo.app"), home());
    // The bundle is gone: no bundle item, the rest is still listed.
    std::vector<Row> expected{
        {"Library/Application Support/Foo/GPUCache", LeftoverKind::caches, SafetyLevel::safe, "应用数据内的缓存"},
        {"Library/Application Support/Foo/logs", LeftoverKind::logs, SafetyLevel::safe, "应用数据内的日志"},
        {"Library/Application Support/Foo", LeftoverKind::appSupport, SafetyLevel::caution, "标准路径匹配"},
    };
    // What remains of the data folder is its own entry: on a file system where a folder takes
    // blocks of its own (ext4) it stays with no files; where it takes none it goes.
    struct stat st {};
    // lstat reports the folder's own allocation in 512-byte blocks. With both sub-folders listed
    // separately, that is all the data folder has left.
    ASSERT_EQ(lstat(lib("Application Support/Foo").c_str(), &st), 0);
    if (st.st_blocks == 0) {
        expected.pop_back();
    }
    ASSERT_EQ(rows(items), expected);
    if (st.st_blocks != 0) {
        // The remaining size is exactly the folder's own blocks: for example 8 blocks give 4096
        // bytes.
        EXPECT_EQ(items[2].size, st.st_blocks * 512);
        EXPECT_EQ(items[2].fileCount, 0);
        EXPECT_EQ(items[2].note, "已单列其中的日志/缓存");
    }
}

// Every name is either empty or climbs out of its folder, except the electron name's last part
// "app". So only Caches/app is found, and nothing under Documents is reached.
TEST_F(LeftoverFinderTest, NamesThatAreNotOnePathComponentBuildNoPath) {
    test::writeFile(home() + "/Documents/thesis.tex", bytes(100));
    test::writeFile(home() + "/Library/Documents/x", bytes(100));
    test::writeFile(home() + "/Library/Caches/app/blob", bytes(100));
    test::makeDirs(lib("Application Support"));
    test::makeDirs(lib("Logs"));
    test::makeDirs(lib("Preferences"));

    InstalledApp app;
    app.url = m_root / "Evil.app";
    app.name = "Evil";
    app.bundleID = "../../../..";
    app.bundleName = "../../Documents";
    app.electronName = "@scope/app";
    const auto items = LeftoverFinder::find(app, home());
    const std::vector<Row> expected{
        {"Library/Caches/app", LeftoverKind::caches, SafetyLevel::safe, "标准路径匹配"},
    };
    EXPECT_EQ(rows(items), expected);
}

// Accepted names come back as they are. "..." is allowed because it is neither "." nor "..". For a
// "@scope/name" pair only the part after the slash is returned. Empty names, "." and "..", other
// slashes and an embedded NUL give nullopt.
TEST_F(LeftoverFinderTest, PathComponentNames) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> table{
        {"Foo", "Foo"},
        {"x.y.foo", "x.y.foo"},
        {"...", "..."},
        {"@scope/app", "app"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../../Documents", std::nullopt},
        {"a/b", std::nullopt},
        {"@scope/..", std::nullopt},
        {"@a/b/c", std::nullopt},
        {"@scope/", std::nullopt},
        {std::string("Foo\0/..", 7), std::nullopt},
    };
    for (const auto& [name, expected] : table) {
        EXPECT_EQ(LeftoverFinder::pathComponentName(name), expected) << name;
    }
}

// Thirty reports sit in DiagnosticReports and thirty more in Retired. A cap of twenty per folder
// gives 40 items, all crash reports.
TEST_F(LeftoverFinderTest, AtMostTwentyCrashReportsPerFolder) {
    for (int i = 0; i < 30; ++i) {
        test::writeFile(lib("Logs/DiagnosticReports/Foo_" + std::to_string(i) + ".ips"), "x");
        test::writeFile(lib("Logs/DiagnosticReports/Retired/Foo-" + std::to_string(i) + ".ips"), "x");
    }
    const auto items = LeftoverFinder::find(fooApp(m_root / "Foo.app"), home());
    EXPECT_EQ(items.size(), 40U);
    EXPECT_TRUE(std::all_of(items.begin(), items.end(),
                            [](const auto& item) { return item.kind == LeftoverKind::crashReports; }));
}

// Foo ("com.acme.foo") installed beside Food ("com.acme.food") and a Foodie helper: a crash
// report or launch agent is Foo's only where Foo's name or identifier ends in its file name
// (followed by ".", "_", "-" or nothing), or where its text mentions the identifier or the bundle
// as a whole.
TEST_F(LeftoverFinderTest, ANameCountsOnlyWhereItEnds) {
    // Shadows the file-level Row within this test. foos marks whether the file should be found as
    // Foo's.
    struct Row {
        std::string file; // in the Library folder
        std::string content;
        bool foos;
    };
    // Food's label and path contain "com.acme.foo" and "Foo" as prefixes but not as whole names,
    // so this text alone must not claim a file for Foo.
    const std::string other = "<string>com.acme.food.agent</string><string>/Applications/Food.app/Contents/MacOS/Food"
                              "</string>";
    // A bare "foo" with no extension counts. An agent whose text ends with the identifier counts.
    // "Foo.appx" does not count as the bundle.
    const std::vector<Row> table{
        {"Logs/DiagnosticReports/Foo_2024-01-01.ips", "", true},
        {"Logs/DiagnosticReports/foo-crash.ips", "", true},
        {"Logs/DiagnosticReports/foo.ips", "", true},
        {"Logs/DiagnosticReports/foo", "", true},
        {"Logs/DiagnosticReports/com.acme.foo_2024-02-02.ips", "", true},
        {"Logs/DiagnosticReports/com.acme.foo.ips", "", true},
        {"Logs/DiagnosticReports/com.acme.food_2024-02-02.ips", "", false},
        {"Logs/DiagnosticReports/Food_2024-02-02.ips", "", false},
        {"Logs/DiagnosticReports/Retired/com.acme.foodie-1.ips", "", false},
        {"LaunchAgents/com.acme.foo.agent.plist", other, true}, // by name, whatever it holds
        {"LaunchAgents/com.acme.foo-helper.plist", "", true},
        {"LaunchAgents/foo_helper.plist", "", true},
        {"LaunchAgents/com.acme.food.agent.plist", other, false},
        {"LaunchAgents/foodie.helper.plist", "<string>foodie</string>", false},
        {"LaunchAgents/updater.plist", "<string>com.acme.foo.updater</string>", true},
        {"LaunchAgents/runner.plist", "<string>/Applications/Foo.app/Contents/MacOS/Foo</string>", true},
        {"LaunchAgents/ends.plist", "label com.acme.foo", true},
        {"LaunchAgents/bundle.plist", "<string>/Applications/Foo.appx/run</string>", false},
    };
    for (const Row& row : table) {
        // Empty content is replaced with "x", so every row is a real non-empty file.
        test::writeFile(lib(row.file), row.content.empty() ? "x" : row.content);
    }
    InstalledApp app;
    app.url = "/Applications/Foo.app";
    app.bundleID = "com.acme.foo";
    app.name = "Foo";
    app.bundleName = "Foo";
    app.identifiers = {"com.acme.foo", "foo"};
    app.strongIdentifiers = {"com.acme.foo", "foo"};
    std::set<std::string> found;
    for (const auto& item : LeftoverFinder::find(app, home())) {
        // Strips the Library prefix (lib("") ends in "/"), so each found path compares directly
        // with the table's file column.
        found.insert(item.url.substr(lib("").size()));
    }
    for (const Row& row : table) {
        EXPECT_EQ(found.count(row.file) > 0, row.foos) << row.file;
    }
}

TEST_F(LeftoverFinderTest, TheNestedSearchStopsAfterItsListingBudget) {
    // 650 folders one level down in Caches, each holding a match: the root listing plus 599
    // more fit in its budget of 600 listings.
    for (int i = 0; i < 650; ++i) {
        test::makeDirs(lib("Caches/d" + std::to_string(i) + "/foo"));
    }
    const auto items = LeftoverFinder::find(fooApp(m_root / "Foo.app"), home());
    // No other Foo location exists here, so every item is a nested match in Caches.
    EXPECT_EQ(items.size(), 599U);
    EXPECT_TRUE(std::all_of(items.begin(), items.end(), [](const auto& item) {
        return item.kind == LeftoverKind::caches && item.matchReason == "嵌套目录名称匹配，请确认";
    }));
}

// Measuring threads the system refuses to start: the items are measured by those that started,
// or by the caller's thread alone, each whole and in the same order.
TEST_F(LeftoverFinderTest, FewerMeasuringThreadsThanItemsMeasureEveryItemWhole) {
    const std::string bundle = m_root / "Applications/Foo.app";
    test::writeFile(bundle + "/Contents/MacOS/Foo", bytes(200000));
    // Folder i holds i+1 blobs of 4096·(i+1) bytes each: folder 0 has one 4 KB blob and folder 11
    // has twelve 48 KB blobs. Every item therefore has its own size and count, and a mix-up
    // between items would change the lines.
    for (int i = 0; i < 12; ++i) {
        const std::string folder = lib("Caches/Vendor" + std::to_string(i) + "/foo");
        for (int k = 0; k <= i; ++k) {
            test::writeFile(folder + "/blob" + std::to_string(k), bytes(4096 * (i + 1)));
        }
    }
    test::writeFile(lib("Application Support/Foo/data.db"), bytes(20000));
    test::writeFile(lib("Logs/Foo/app.log"), bytes(1));
    const auto measured = [&] {
        std::vector<std::string> lines;
        for (const auto& item : LeftoverFinder::find(fooApp(bundle), home())) {
            lines.push_back(item.url + " " + std::to_string(item.size) + " " + std::to_string(item.fileCount));
        }
        return lines;
    };
    const std::vector<std::string> expected = measured();
    // 15 items: the bundle, the twelve Vendor caches, Application Support/Foo and Logs/Foo.
    ASSERT_EQ(expected.size(), 15u);
    for (const std::size_t allowed : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << allowed << " thread starts allowed");
        // While limit lives, only allowed thread starts succeed. Each run must give exactly the
        // lines of the unrestricted run, in the same order.
        const ThreadStartLimit limit(allowed);
        EXPECT_EQ(measured(), expected);
    }
}

TEST_F(LeftoverFinderTest, LinksAreNotFollowedOutOfTheLibrary) {
    test::writeFile(home() + "/Documents/foo/precious", bytes(100));
    test::makeDirs(lib("Caches"));
    // Caches/Vendor leads into Documents, where a "foo" folder waits. Nothing is found, so the
    // nested search does not follow the link.
    ASSERT_EQ(symlink((home() + "/Documents").c_str(), lib("Caches/Vendor").c_str()), 0);
    const auto items = LeftoverFinder::find(fooApp(m_root / "Foo.app"), home());
    EXPECT_TRUE(items.empty());
}

// The search never goes through a link, and a candidate must really lie inside the Library
// sub-folder it was built under; a link that is itself a leftover is offered as the link, and
// deleting it takes only the link.
TEST(LeftoverLinksTest, LinksAreOfferedAsThemselvesAndNeverSearched) {
    struct Row {
        std::string what;
        std::vector<std::string> files;                         // below the root
        std::vector<std::pair<std::string, std::string>> links; // below the root: link -> target below the root
        std::vector<std::string> expected;                      // found, below the home folder
    };
    // Expected results per row: a linked Caches yields nothing under it. A linked data folder is
    // offered as the link, without its Logs and Cache. A linked Library folder still yields
    // Caches/x.y.foo. Links on the way to nested, ByHost, group, agent or crash-report matches
    // yield nothing. A crash report that is itself a link is offered.
    const std::vector<Row> rows{
        {"Library/Caches is a link elsewhere",
         {"elsewhere/x.y.foo/blob", "elsewhere/Vendor/foo/blob", "home/Library/Logs/Foo/log"},
         {{"home/Library/Caches", "elsewhere"}},
         {"Library/Logs/Foo"}},
        {"Application Support/Foo is a link",
         {"elsewhere/FooData/Logs/log", "elsewhere/FooData/Cache/blob", "elsewhere/FooData/data"},
         {{"home/Library/Application Support/Foo", "elsewhere/FooData"}},
         {"Library/Application Support/Foo"}},
        {"the Library folder itself is a link",
         {"elsewhere/Caches/x.y.foo/blob"},
         {{"home/Library", "elsewhere"}},
         {"Library/Caches/x.y.foo"}},
        {"a nested folder on the way is a link",
         {"elsewhere/foo/blob", "home/Library/Application Support/.keep"},
         {{"home/Library/Application Support/Vendor", "elsewhere"}},
         {}},
        {"ByHost, Group Containers, LaunchAgents and the crash reports are links",
         {"elsewhere/ByHost/x.y.foo.ABC.plist", "elsewhere/Groups/TEAM.x.y.foo/data",
          "elsewhere/Agents/x.y.foo.agent.plist", "elsewhere/Reports/Foo_2024.ips", "home/Library/Preferences/.keep",
          "home/Library/Logs/.keep"},
         {{"home/Library/Preferences/ByHost", "elsewhere/ByHost"},
          {"home/Library/Group Containers", "elsewhere/Groups"},
          {"home/Library/LaunchAgents", "elsewhere/Agents"},
          {"home/Library/Logs/DiagnosticReports", "elsewhere/Reports"}},
         {}},
        {"a crash report that is a link to a file elsewhere",
         {"elsewhere/report.ips", "home/Library/Logs/DiagnosticReports/.keep"},
         {{"home/Library/Logs/DiagnosticReports/Foo_2024.ips", "elsewhere/report.ips"}},
         {"Library/Logs/DiagnosticReports/Foo_2024.ips"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh root, so links from one row never affect another.
        TempDir root;
        for (const auto& file : row.files) {
            test::writeFile(root / file, bytes(5000));
        }
        for (const auto& [link, target] : row.links) {
            // The link's parent folder must exist before symlink can create it.
            test::makeDirs(PathUtils::deletingLastComponent(root / link));
            ASSERT_EQ(::symlink((root / target).c_str(), (root / link).c_str()), 0);
        }
        const std::string home = root / "home";
        const auto items = LeftoverFinder::find(fooApp(root / "gone/Foo.app"), home);
        std::vector<std::string> found;
        for (const auto& item : items) {
            found.push_back(item.url.substr(home.size() + 1));
        }
        EXPECT_EQ(found, row.expected);

        for (const auto& item : items) {
            struct stat st {};
            // lstat looks at the link itself. Only items that are links are checked further.
            ASSERT_EQ(::lstat(item.url.c_str(), &st), 0);
            if (!S_ISLNK(st.st_mode)) {
                continue;
            }
            // Offered as the link: its own size, not what it leads to.
            EXPECT_FALSE(item.isDirectory);
            EXPECT_EQ(item.fileCount, 1);
            // The link's own size is reported. Every planted file is 5,000 bytes, so a smaller
            // size shows the target was not measured.
            EXPECT_LT(item.size, 5000);
            char target[4096] = {};
            // Saves the target so the link can be recreated after each deletion and the second
            // mode has something to delete.
            ASSERT_GT(::readlink(item.url.c_str(), target, sizeof target - 1), 0);
            for (const DeletionMode mode : {DeletionMode::permanent, DeletionMode::trash}) {
                DeletionEnvironment environment;
                environment.home = home;
                environment.trashRoot = root / "Trash";
                // Deletes just this path, with the home and trash folders inside the root, so
                // nothing outside the test is touched.
                const auto outcomes = DeletionService::deleteItems({item.url}, mode, std::nullopt, false, environment);
                ASSERT_EQ(outcomes.size(), 1u);
                EXPECT_TRUE(outcomes[0].success);
                EXPECT_NE(::lstat(item.url.c_str(), &st), 0);
                // The link is gone, but everything it led to still measures without errors and
                // every planted file still exists.
                EXPECT_EQ(FileSizeCalculator::measure(root / "elsewhere").errors, 0);
                for (const auto& file : row.files) {
                    EXPECT_EQ(::lstat((root / file).c_str(), &st), 0) << file;
                }
                // Recreates the link for the next deletion mode.
                ASSERT_EQ(::symlink(target, item.url.c_str()), 0);
            }
        }
    }
}

} // namespace
} // namespace qnt
