/*
 * Exercises ExtensionsScanner's text parsers, application matching and folder scans with captured
 * tool outputs, hand-written property lists and temporary home and machine folders, and checks the
 * exact records that come back. Parser tests pass strings straight to the static parse functions.
 * Folder tests build an Environment whose tool runner answers only the command lines listed in a
 * map and returns an empty string for anything else. The PrintTo overloads make assertion failures
 * readable. The live tests check the real runner and scanAll, and only where the real tools and
 * system folders are missing.
 */
#include "services/ExtensionsScanner.h"

#include "ExtensionsFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qnt {

// Without this overload gtest would print a failing SystemExtensionInfo as raw bytes. Absent
// optionals print as "-" and the related rows print as a list.
void PrintTo(const SystemExtensionInfo& info, std::ostream* out) {
    *out << "{id=" << info.id << " category=" << info.category << " name=" << info.name << " state=" << info.state
         << " enabled=" << info.isEnabled << " active=" << info.isActive << " app=" << info.appName.value_or("-")
         << " related=" << ::testing::PrintToString(info.related) << "}";
}

// Same for kernel extensions: a missing path or owning app prints as "-".
void PrintTo(const KernelExtensionInfo& info, std::ostream* out) {
    *out << "{id=" << info.id << " version=" << info.version << " name=" << info.name
         << " path=" << info.path.value_or("-") << " loaded=" << info.isLoaded << " apple=" << info.isApple
         << " app=" << info.appName.value_or("-") << "}";
}

// A job with no running process prints its pid as "-".
void PrintTo(const LaunchJobStatus& status, std::ostream* out) {
    *out << "{pid=" << status.pid.value_or("-") << " status=" << status.lastExitStatus << "}";
}

namespace {

using test::cannedTools;
using test::entry;
using test::plist;
using test::readFixture;

// Sets only the four fields these tests rely on. Every other InstalledApp field keeps its default,
// so isSystem stays false unless the caller passes it.
InstalledApp makeApp(std::string url, std::string bundleID, std::string name, bool isSystem = false) {
    InstalledApp app;
    app.url = std::move(url);
    app.bundleID = std::move(bundleID);
    app.name = std::move(name);
    app.isSystem = isSystem;
    return app;
}

// launchctl list.

TEST(ExtensionsScannerLaunchctl, ParsesTheJobList) {
    // The table is keyed by label. The expectations show that a missing PID becomes nullopt, a
    // negative status stays signed, and a label that contains spaces is kept whole.
    LaunchJobTable table = ExtensionsScanner::parseLaunchctlList(readFixture("launchctl/list.txt"));
    LaunchJobTable expected{
        {"com.apple.SafariHistoryServiceAgent", {std::nullopt, 0}},
        {"com.apple.Finder", {"612", 0}},
        {"com.example.sync.agent", {std::nullopt, 0}}, // the later line replaces the earlier one
        {"com.example.idle", {std::nullopt, 78}},
        {"label with spaces", {"456", -9}},
        {"x", {"7", 3}},
        {"y", {"8", 0}},
        {"overflow", {"9", 0}},
        {"com.shared.label", {"5150", 0}},
    };
    EXPECT_EQ(table, expected);
}

// Each of these outputs must yield no jobs at all: empty text, a header alone, blank lines
// followed by a row with no header, the full fixture with a byte that is not valid UTF-8 appended,
// and a space-separated header followed by a row that ends in invalid UTF-8.
TEST(ExtensionsScannerLaunchctl, DegenerateOutputsGiveAnEmptyTable) {
    const std::string fixture = readFixture("launchctl/list.txt");
    for (const std::string& output :
         {std::string(), std::string("PID\tStatus\tLabel\n"), std::string("\n\n123\t0\tonly.line\n"), fixture + "\xFF",
          std::string("PID Status Label\n1\t0\tok\xC3")}) {
        // Prints the offending output next to a failure, so the loop shows which case broke.
        SCOPED_TRACE(::testing::PrintToString(output));
        EXPECT_TRUE(ExtensionsScanner::parseLaunchctlList(output).empty());
    }
    // Truncated in the middle of a line: the lines before it stand, the cut one is read as printed.
    std::string cut = fixture.substr(0, fixture.find("com.apple.Finder") + 9);
    // The cut keeps 9 characters of "com.apple.Finder", which is "com.apple". So the last row
    // gives a job under that shortened label that still carries the pid 612. A size of 2 means
    // exactly one complete row comes before it.
    LaunchJobTable table = ExtensionsScanner::parseLaunchctlList(cut);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("com.apple").pid, "612");
}

// systemextensionsctl list.

TEST(ExtensionsScannerSystemExtensions, ParsesGroupsAndSortsTheList) {
    // The second app's bundle ID is in capitals, yet it still claims com.secure.agent.es. This
    // shows that app matching ignores case.
    std::vector<InstalledApp> apps{makeApp("/Applications/Example VPN.app", "com.example.vpn", "Example VPN"),
                                   makeApp("/Applications/Secure.app", "COM.SECURE.AGENT", "Secure")};
    std::vector<SystemExtensionInfo> list =
        ExtensionsScanner::parseSystemExtensionsList(readFixture("systemextensionsctl/list.txt"), apps);
    // The fixture has more rows than entries. Rows of the same extension fold into one entry, and
    // its other rows go into related.
    ASSERT_EQ(list.size(), 5u);

    const std::string network = "com.apple.system_extension.network_extension";
    const std::string endpoint = "com.apple.system_extension.endpoint_security";
    // Field order is id, category, team, bundle ID, version, name, state, enabled, active, app
    // name, app path and related. The id joins team, bundle ID and version with "-", so an empty
    // version leaves a trailing "-".
    SystemExtensionInfo audio{"DRVR112233-com.driverkit.audio.dext-",
                              endpoint,
                              "DRVR112233",
                              "com.driverkit.audio.dext",
                              "",
                              "Audio Dext",
                              "[activated waiting for user]",
                              true,
                              false,
                              std::nullopt,
                              std::nullopt,
                              {}};
    // Each related entry is written as "version · state". Here it is the older build that is
    // waiting to be removed.
    SystemExtensionInfo vpn{"EXMPL12345-com.example.vpn.tunnel-2.4.1/241",
                            network,
                            "EXMPL12345",
                            "com.example.vpn.tunnel",
                            "2.4.1/241",
                            "Example VPN Tunnel",
                            "[activated enabled]",
                            true,
                            true,
                            "Example VPN",
                            "/Applications/Example VPN.app",
                            {"2.3.0/230 · [terminated waiting to uninstall on reboot]"}};
    // The state is empty but the entry is still enabled and active, so those two flags do not come
    // from the state text.
    SystemExtensionInfo minimal{"MINI000001-io.minimal.five-1",
                                endpoint,
                                "MINI000001",
                                "io.minimal.five",
                                "1",
                                "Minimal Five",
                                "",
                                true,
                                true,
                                std::nullopt,
                                std::nullopt,
                                {}};
    // Its name equals its bundle ID, which is why it sorts under "n" between Minimal and Secure.
    // Neither installed app's ID is a prefix of net.filterco, so it has no owner.
    SystemExtensionInfo proxy{"FLTR998877-net.filterco.dns.proxy-1.0.7/17",
                              network,
                              "FLTR998877",
                              "net.filterco.dns.proxy",
                              "1.0.7/17",
                              "net.filterco.dns.proxy",
                              "[activated enabled]",
                              true,
                              true,
                              std::nullopt,
                              std::nullopt,
                              {}};
    // The row kept here is itself pending uninstall. Enabled and active are false, and the entry
    // is still listed with its older row in related.
    SystemExtensionInfo secure{"SECU445566-com.secure.agent.es-5.2/520",
                               endpoint,
                               "SECU445566",
                               "com.secure.agent.es",
                               "5.2/520",
                               "Secure Agent ES",
                               "[terminated waiting to uninstall on reboot]",
                               false,
                               false,
                               "Secure",
                               "/Applications/Secure.app",
                               {"5.1/510 · [terminated waiting to uninstall on reboot]"}};
    // Finder order: case-insensitive, so "net…" sorts between "Minimal" and "Secure".
    EXPECT_EQ(list, (std::vector<SystemExtensionInfo>{audio, vpn, minimal, proxy, secure}));
    // list[4] is the Secure entry and list[1] is the VPN. Only a state naming a pending uninstall
    // sets the flag.
    EXPECT_TRUE(list[4].isPendingUninstall());
    EXPECT_FALSE(list[1].isPendingUninstall());
}

// Each output describes one extension in several rows that differ in version, markers and state.
// The case records which row becomes the entry and which rows become related.
TEST(ExtensionsScannerSystemExtensions, KeptRowFollowsTheRules) {
    struct Case {
        const char* name;
        std::string output;
        std::string keptVersion;
        std::vector<std::string> related;
    };
    // Case 1: the row marked both enabled and active wins over rows before and after it. Case 2: a
    // live row without markers wins over an enabled row that is waiting to uninstall. Case 3: with
    // only terminated rows the first one is kept, and a row with no "(version)" shows as "?". Case
    // 4: a second row with the same version is not listed as related, even though its state
    // differs.
    const Case cases[] = {
        {"EnabledLiveRowWins",
         "\t\tT\tb.id (1)\tB\t[activated waiting for user]\n*\t*\tT\tb.id (2)\tB\t[activated enabled]\n"
         "*\t\tT\tb.id (3)\tB\t[TERMINATED]\n",
         "2",
         {"1 · [activated waiting for user]", "3 · [TERMINATED]"}},
        {"LiveRowBeatsPendingEnabledRow",
         "*\t*\tT\tb.id (1)\tB\t[waiting to uninstall]\n\t\tT\tb.id (2)\tB\t[activated disabled]\n",
         "2",
         {"1 · [waiting to uninstall]"}},
        {"OnlyPendingRowsKeepTheFirst",
         "\t\tT\tb.id (1)\tB\t[terminated]\n\t\tT\tb.id\tB\t[terminated]\n",
         "1",
         {"? · [terminated]"}},
        {"IdenticalRowsAreNotRelated", "*\t*\tT\tb.id (1)\tB\t[a]\n*\t*\tT\tb.id (1)\tB\t[b]\n", "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing no applications means no entry gets an owner, so only the row choice is tested.
        std::vector<SystemExtensionInfo> list = ExtensionsScanner::parseSystemExtensionsList(c.output, {});
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].version, c.keptVersion);
        EXPECT_EQ(list[0].related, c.related);
        // No "---" header comes before these rows, so every case falls back to this default
        // category.
        EXPECT_EQ(list[0].category, "系统扩展");
    }
}

// Header lines begin with "---". The expected "Net  Stuff" shows that every "---" is dropped, the
// parenthetical at the end is removed, the outer spaces are trimmed, and the two spaces left by
// the inner dashes remain. The "c.d" row has only five columns and is still read.
TEST(ExtensionsScannerSystemExtensions, CategoryAndBundleColumnShapes) {
    std::vector<SystemExtensionInfo> list = ExtensionsScanner::parseSystemExtensionsList(
        "---  Net --- Stuff  (note (nested))\n*\t*\tT\t a.b ( 1.0 ) \tName\t[s]\n"
        "--- plain\n*\t*\tT\tc.d (x)y\tOther\n*\t*\tT\t()\tEmpty\n",
        {makeApp("/Applications/NoID.app", "", "NoID")});
    // There are three entries, sorted by name: Empty, Name, Other.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Empty");
    // A bundle column of "()" still makes an entry, with empty ID and version. A truly empty
    // bundle column drops the row, as the degenerate cases show.
    EXPECT_EQ(list[0].bundleID, "");
    EXPECT_EQ(list[0].version, "");
    EXPECT_FALSE(list[0].appName.has_value()); // an empty bundle ID claims no application
    EXPECT_EQ(list[1].name, "Name");
    EXPECT_EQ(list[1].category, "Net  Stuff");
    // Spaces around the ID and inside the parentheses are trimmed, so " a.b ( 1.0 ) " splits into
    // "a.b" and "1.0".
    EXPECT_EQ(list[1].bundleID, "a.b");
    EXPECT_EQ(list[1].version, "1.0");
    EXPECT_EQ(list[2].category, "plain");
    EXPECT_EQ(list[2].bundleID, "c.d (x)y"); // no trailing ")": the whole column
    // The id still has the team first and ends in "-" because the version is empty.
    EXPECT_EQ(list[2].id, "T-c.d (x)y-");
}

// None of these yields an entry: empty text, a count line and column header with no rows, a
// tab-separated header row, a row with only four fields, a row with an empty bundle column, a
// fixture prefix ending in an incomplete UTF-8 sequence, the fixture plus a stray invalid byte,
// and tabs alone.
TEST(ExtensionsScannerSystemExtensions, DegenerateOutputsGiveNoEntries) {
    const std::string fixture = readFixture("systemextensionsctl/list.txt");
    const std::string cases[] = {
        "",
        "0 extension(s)\n--- com.apple.system_extension.driver_extension\nenabled active teamID bundleID\n",
        "enabled\tactive\tteamID\tbundleID (version)\tname\t[state]\n",
        "*\t*\tT\tonly.four.fields\n",
        "*\t*\tT\t\tNo bundle\t[activated enabled]\n",
        fixture.substr(0, 120) + "\xF0\x9F",
        fixture + "\x80",
        "\t\t\t\t",
    };
    for (const std::string& output : cases) {
        SCOPED_TRACE(::testing::PrintToString(output));
        EXPECT_TRUE(ExtensionsScanner::parseSystemExtensionsList(output, {}).empty());
    }
    // Cut inside a row: the rows before it stand; the cut row keeps what it has.
    std::string cut = fixture.substr(0, fixture.find("Example VPN Tunnel\t[terminated") + 10);
    // The cut ends 10 characters into "Example VPN Tunnel", right after "Example VP", inside the
    // VPN's older row. That row has no state column left, so it joins the only entry as related
    // with nothing after the "·".
    std::vector<SystemExtensionInfo> list = ExtensionsScanner::parseSystemExtensionsList(cut, {});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].related, std::vector<std::string>{"2.3.0/230 · "});
}

// kmutil showloaded.

TEST(ExtensionsScannerKmutil, FindsLoadedIdentifiers) {
    // Apple identifiers are only counted. Third-party identifiers are collected into a set, so a
    // repeat adds nothing.
    LoadedKernelExtensions loaded = ExtensionsScanner::parseLoadedKexts(readFixture("kmutil/showloaded-list-only.txt"));
    EXPECT_EQ(loaded.appleCount, 3);
    EXPECT_EQ(loaded.thirdParty,
              (std::set<std::string>{"com.split.acrosslines", "com.vendor.loadedonly", "com.vendor.netdriver"}));
}

// Each case gives one output and the third-party set and Apple count it must produce. Together
// they probe where an identifier followed by a parenthesised group is recognised.
TEST(ExtensionsScannerKmutil, PatternEdges) {
    struct Case {
        std::string output;
        std::set<std::string> thirdParty;
        int appleCount;
    };
    // Repeated Apple matches count twice. An identifier needs text after "com.", lower-case "com"
    // and no "+". Other prefixes such as "org." never match. A "(" with no ")" after it gives
    // nothing. "(1 (2)" still closes, so both names match. A name followed by another name instead
    // of "(" is skipped. "()" still counts. Extra multibyte white space before "(" is accepted.
    const Case cases[] = {
        {"com.apple.a (1) com.apple.a (1)", {}, 2},
        {"xcom.v.d (1)", {"com.v.d"}, 0}, // the pattern is not anchored to a word
        {"com.v.d(1)", {}, 0},            // white space is required before "("
        {"com. (1)", {}, 0},
        {"com.v.d \xC2\xA0\xE2\x80\xA8(1)", {"com.v.d"}, 0},
        {"com.v.d (unclosed", {}, 0},
        {"com.a.b (1 (2) com.c.d (3)", {"com.a.b", "com.c.d"}, 0},
        {"com.a.b com.c.d (3)", {"com.c.d"}, 0},
        {"COM.upper.case (1)", {}, 0},
        {"com.x.y+z (1)", {}, 0},
        {"org.vendor.x (1)", {}, 0},
        {"com.v.d ()", {"com.v.d"}, 0},
        {"", {}, 0},
        {"com.v.d (1)\xFF", {}, 0}, // not UTF-8: read as nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.output));
        LoadedKernelExtensions loaded = ExtensionsScanner::parseLoadedKexts(c.output);
        EXPECT_EQ(loaded.thirdParty, c.thirdParty);
        EXPECT_EQ(loaded.appleCount, c.appleCount);
    }
}

// The first input is one 200,000-letter identifier and must still match once. manyStarts is 50,000
// "com." prefixes that never complete. noClose never reaches ")". spaces puts "x" between the name
// and "(1)".
TEST(ExtensionsScannerKmutil, LongRunsStayLinear) {
    // Inputs that make a backtracking matcher recurse deeply or go quadratic.
    std::string longToken = "com." + std::string(200000, 'a') + " (1)";
    std::string manyStarts;
    for (int i = 0; i < 50000; ++i) {
        manyStarts += "com.";
    }
    std::string noClose = "com.a.b (" + std::string(200000, 'x');
    std::string spaces = "com.a.b" + std::string(200000, ' ') + "x (1)";
    // A single two-second limit covers all four calls together.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ExtensionsScanner::parseLoadedKexts(longToken).thirdParty.size(), 1u);
    EXPECT_TRUE(ExtensionsScanner::parseLoadedKexts(manyStarts).thirdParty.empty());
    EXPECT_TRUE(ExtensionsScanner::parseLoadedKexts(noClose).thirdParty.empty());
    EXPECT_TRUE(ExtensionsScanner::parseLoadedKexts(spaces).thirdParty.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Application matching.

TEST(ExtensionsScannerMatching, MatchAppAndResolveApp) {
    // A has a mixed-case ID. B's ID is a prefix of A's. C has an empty ID. D has a longer ID than
    // the queries that should find it.
    std::vector<InstalledApp> apps{
        makeApp("/Applications/A.app", "com.Example.App", "A"), makeApp("/Applications/B.app", "com.example", "B"),
        makeApp("/Applications/C.app", "", "C"), makeApp("/Applications/D.app", "org.x.tool.helper", "D")};
    auto name = [](const InstalledApp* app) { return app != nullptr ? app->name : std::string("-"); };
    // Matching ignores case. com.example.app.ext goes to A rather than B, so the longer matching
    // ID wins. com.examplex matches nobody, so the prefix must end at a dot. org.x finds D even
    // though it is shorter than D's ID. C's empty ID is never chosen.
    const std::pair<const char*, const char*> matches[] = {
        {"com.example.app", "A"},
        {"COM.EXAMPLE", "B"},
        {"com.example.app.ext", "A"},
        {"com.example.other", "B"},
        {"org.x.tool", "D"},
        {"com.examplex", "-"},
        {"", "-"},
        {"org.x", "D"},
        {"org.y", "-"},
        {"com.example.", "B"},
    };
    for (auto [bundleID, expected] : matches) {
        EXPECT_EQ(name(ExtensionsScanner::matchApp(bundleID, apps)), expected) << bundleID;
    }
    // The program path is checked first: a path inside D.app picks D even though the label points
    // at A. An empty or unrelated path falls back to the label.
    struct Resolve {
        const char* program;
        const char* label;
        const char* expected;
    };
    // For labels only an application ID that prefixes the label counts. That is why org.x.tool
    // finds nothing here, while matchApp maps it to D.
    const Resolve resolves[] = {
        {"/Applications/D.app/Contents/MacOS/d", "com.example.app.agent", "D"}, // the program's owner first
        {"", "com.example.app.agent", "A"},
        {"/usr/bin/x", "com.example.foo", "B"},
        {"", "COM.EXAMPLE", "B"},
        {"", "org.x.tool", "-"}, // a label is never a prefix of the bundle ID
        {"", "", "-"},
    };
    for (const Resolve& r : resolves) {
        EXPECT_EQ(name(ExtensionsScanner::resolveApp(r.program, r.label, apps)), r.expected) << r.label;
    }
}

// Folder scans.

class ExtensionsScannerFolders : public ::testing::Test {
protected:
    // Uses two sub-folders of the temporary root as the home and machine folders. Tool calls are
    // answered from outputs, keyed by the tool path and its arguments joined with single spaces.
    // Any other command gets an empty string.
    ExtensionsScanner::Environment environment(std::map<std::string, std::string> outputs) const {
        return {m_root / "home", m_root / "machine", cannedTools(std::move(outputs))};
    }

    test::TempDir m_root;
};

// Plants kernel extensions in both Extensions folders: a duplicate identifier, an Apple
// identifier, an empty identifier, truncated and non-dictionary property lists, a bundle without
// Info.plist and a folder not named .kext. These are then merged with the kmutil list.
TEST_F(ExtensionsScannerFolders, KernelExtensionsFromBothFoldersAndTheLoadedList) {
    std::string home = m_root / "home/Library/Extensions";
    std::string machine = m_root / "machine/Library/Extensions";
    test::writeFile(home + "/VendorNet.kext/Contents/Info.plist",
                    plist(entry("CFBundleIdentifier", "com.vendor.netdriver") +
                          entry("CFBundleShortVersionString", "1.2.3") + entry("CFBundleVersion", "123") +
                          entry("CFBundleName", "Vendor Net")));
    test::writeFile(home + "/Old.kext/Contents/Info.plist",
                    plist(entry("CFBundleIdentifier", "com.vendor.dup") + entry("CFBundleVersion", "1.0")));
    // This copy shares com.vendor.dup with Old.kext at home, and the expected list keeps only this
    // one. The upper-case .KEXT suffix is still accepted, and with no CFBundleName the name comes
    // from the folder.
    test::writeFile(machine + "/Dup.KEXT/Contents/Info.plist",
                    plist(entry("CFBundleIdentifier", "com.vendor.dup") + entry("CFBundleVersion", "2.0")));
    test::writeFile(machine + "/AppleThing.kext/Contents/Info.plist",
                    plist(entry("CFBundleIdentifier", "com.apple.driver.thing")));
    test::writeFile(machine + "/EmptyID.kext/Contents/Info.plist", plist(entry("CFBundleIdentifier", "")));
    test::writeFile(machine + "/Garbage.kext/Contents/Info.plist", "<plist><dict><key>");
    test::writeFile(machine + "/Array.kext/Contents/Info.plist",
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
    test::makeDirs(machine + "/NoPlist.kext");
    // A folder without the .kext suffix is ignored even though its Info.plist is valid.
    test::writeFile(machine + "/readme.txt/Contents/Info.plist", plist(entry("CFBundleIdentifier", "com.not.kext")));

    std::vector<InstalledApp> apps{makeApp("/Applications/Vendor.app", "com.vendor", "Vendor")};
    // The map key must equal the exact command line the scanner runs. Otherwise kmutil output is
    // empty and no entry would be marked loaded.
    KernelExtensionScan scan = ExtensionsScanner::scanKernelExtensions(
        apps,
        environment({{"/usr/bin/kmutil showloaded --list-only", readFixture("kmutil/showloaded-list-only.txt")}}));

    // The count equals the Apple identifiers in the kmutil fixture, so AppleThing.kext on disk
    // adds nothing to it.
    EXPECT_EQ(scan.appleCount, 3);
    // Field order is id, bundle ID, version, name, path, loaded, Apple and app name. Dup is absent
    // from kmutil's list, so it is not loaded, and Vendor claims it through the com.vendor prefix.
    KernelExtensionInfo dup{"com.vendor.dup", "com.vendor.dup", "2.0", "Dup", machine + "/Dup.KEXT", false, false,
                            "Vendor"};
    // The version is the short version string 1.2.3, not CFBundleVersion 123, because both keys
    // are present.
    KernelExtensionInfo net{"com.vendor.netdriver",
                            "com.vendor.netdriver",
                            "1.2.3",
                            "Vendor Net",
                            home + "/VendorNet.kext",
                            true,
                            false,
                            "Vendor"};
    // It is known only from kmutil, so it has no path or version, its name is the identifier, and
    // no app's ID is a prefix of it.
    KernelExtensionInfo split{"com.split.acrosslines",
                              "com.split.acrosslines",
                              "",
                              "com.split.acrosslines",
                              std::nullopt,
                              true,
                              false,
                              std::nullopt};
    KernelExtensionInfo loadedOnly{"com.vendor.loadedonly",
                                   "com.vendor.loadedonly",
                                   "",
                                   "com.vendor.loadedonly",
                                   std::nullopt,
                                   true,
                                   false,
                                   "Vendor"};
    // The two folder kexts come first, Dup before Vendor Net, followed by the two known only from
    // kmutil.
    EXPECT_EQ(scan.thirdParty, (std::vector<KernelExtensionInfo>{dup, net, split, loadedOnly}));
}

// Plants user and system job plists with a missing label, an empty Program, odd extensions, a
// hidden file, unreadable content, a binary plist and a non-string argument. It also gives one app
// embedded agents, daemons and login items and gives an Apple app an embedded agent. The launchctl
// fixture supplies the running state.
TEST_F(ExtensionsScannerFolders, BackgroundItemsFromJobFoldersAndApplications) {
    std::string userAgents = m_root / "home/Library/LaunchAgents";
    std::string agents = m_root / "machine/Library/LaunchAgents";
    std::string daemons = m_root / "machine/Library/LaunchDaemons";
    std::string exampleApp = m_root / "Applications/Example Sync.app";
    std::string chessApp = m_root / "System/Applications/Chess.app";

    // Program is empty, so the program path is taken from the first ProgramArguments string.
    test::writeFile(userAgents + "/com.example.sync.agent.plist",
                    plist(entry("Label", "com.example.sync.agent") + entry("Program", "") +
                          "<key>ProgramArguments</key><array><string>" + exampleApp +
                          "/Contents/MacOS/agent</string><string>--quiet</string></array>\n"));
    // Without a Label the item is named after its file, "nolabel".
    test::writeFile(userAgents + "/nolabel.plist", plist(entry("Program", "/usr/local/bin/tool")));
    test::writeFile(userAgents + "/shared.plist", plist(entry("Label", "com.shared.label")));
    // The upper-case .PLIST suffix is still read.
    test::writeFile(userAgents + "/UPPER.PLIST", plist(entry("Label", "Zeta.agent")));
    // The unparseable file, the .txt file and the dot-file all produce no item.
    test::writeFile(userAgents + "/garbage.plist", "this is no property list");
    test::writeFile(userAgents + "/notes.txt", plist(entry("Label", "not.a.job")));
    test::writeFile(userAgents + "/.hidden.plist", plist(entry("Label", "hidden.job")));
    // The same label in the user and machine folders gives two items that the scopes keep apart.
    test::writeFile(agents + "/shared.plist", plist(entry("Label", "com.shared.label")));
    test::writeFile(agents + "/com.apple.something.plist", plist(entry("Label", "com.apple.something")));
    test::writeFile(agents + "/binary-job.plist", readFixture("launchctl/binary-job.plist"));
    // The first argument is an integer, so no program is taken and the label falls back to the
    // file name.
    test::writeFile(agents + "/badargs.plist",
                    plist("<key>ProgramArguments</key><array><integer>1</integer><string>x</string></array>\n"));
    test::writeFile(daemons + "/helperd.plist", plist(entry("Label", "com.example.sync.helperd")));

    test::writeFile(
        exampleApp + "/Contents/Library/LoginItems/Sync Helper.app/Contents/Info.plist",
        plist(entry("CFBundleIdentifier", "com.example.sync.helper") + entry("CFBundleName", "Sync Helper")));
    // A login item without Info.plist is named after its folder. The .bundle folder beside it is
    // not a login item.
    test::makeDirs(exampleApp + "/Contents/Library/LoginItems/Bare.app");
    test::makeDirs(exampleApp + "/Contents/Library/LoginItems/NotAnApp.bundle");
    // The "unread" content shows that embedded job files are not parsed: the label comes from the
    // file name.
    test::writeFile(exampleApp + "/Contents/Library/LaunchAgents/com.example.sync.embedded.plist", "unread");
    test::writeFile(exampleApp + "/Contents/Library/LaunchDaemons/com.example.sync.priv.plist", "unread");
    test::writeFile(chessApp + "/Contents/Library/LaunchAgents/com.apple.chess.agent.plist", "unread");

    std::vector<InstalledApp> apps{makeApp(exampleApp, "com.example.sync", "Example Sync"),
                                   makeApp(chessApp, "com.apple.Chess", "Chess", true)};
    BackgroundItemScan scan = ExtensionsScanner::scanBackgroundItems(
        apps, environment({{"/bin/launchctl list", readFixture("launchctl/list.txt")}}));

    // Only the two Apple items count: the Chess agent, Apple because its app is a system app, and
    // com.apple.something.
    EXPECT_EQ(scan.appleCount, 2);
    std::vector<std::string> order;
    for (const BackgroundItem& item : scan.items) {
        order.push_back(item.kind + " " + item.label + " " + item.scope);
    }
    // Non-Apple items come before Apple items. Within each group the order matches comparing kind,
    // then label, then scope byte by byte, which puts "Zeta" before "badargs" and the user copy of
    // com.shared.label before the system copy.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "App 内置 LaunchAgent com.example.sync.embedded App 内置",
                         "App 内置 LaunchDaemon com.example.sync.priv App 内置",
                         "App 内置登录项 Bare App 内置",
                         "App 内置登录项 com.example.sync.helper App 内置",
                         "LaunchAgent Zeta.agent 用户",
                         "LaunchAgent badargs 系统",
                         "LaunchAgent com.example.binary.agent 系统",
                         "LaunchAgent com.example.sync.agent 用户",
                         "LaunchAgent com.shared.label 用户",
                         "LaunchAgent com.shared.label 系统",
                         "LaunchAgent nolabel 用户",
                         "LaunchDaemon com.example.sync.helperd 系统",
                         "App 内置 LaunchAgent com.apple.chess.agent App 内置",
                         "LaunchAgent com.apple.something 系统",
                     }));
    ASSERT_EQ(scan.items.size(), 14u);

    // Embedded items are keyed by "builtin|app|plist", point at the app bundle as their program,
    // and have no launchctl state at all.
    const BackgroundItem& embedded = scan.items[0];
    EXPECT_EQ(embedded.id, "builtin|" + exampleApp + "|" + embedded.plistPath);
    EXPECT_EQ(embedded.program, exampleApp);
    EXPECT_EQ(embedded.appName, "Example Sync");
    EXPECT_FALSE(embedded.requiresAdmin);
    EXPECT_FALSE(embedded.isLoaded.has_value());

    // With no Info.plist, the login item's owner text joins the app name and the folder name
    // including ".app". With one, it uses CFBundleName instead.
    const BackgroundItem& bare = scan.items[2];
    EXPECT_EQ(bare.id, "loginitem|" + exampleApp + "|Bare");
    EXPECT_EQ(bare.appName, "Example Sync · Bare.app");
    EXPECT_EQ(bare.program, exampleApp + "/Contents/Library/LoginItems/Bare.app");
    EXPECT_EQ(scan.items[3].appName, "Example Sync · Sync Helper");

    // A system-folder job needs administrator rights to remove, even when it has no program.
    const BackgroundItem& badArgs = scan.items[5];
    EXPECT_EQ(badArgs.program, "");
    EXPECT_TRUE(badArgs.requiresAdmin);

    // The program comes from the binary plist. Its label is absent from launchctl's list, so both
    // its loaded state and pid stay unset.
    const BackgroundItem& binary = scan.items[6];
    EXPECT_EQ(binary.program, "/opt/example/bin/agent");
    EXPECT_FALSE(binary.isLoaded.has_value());
    EXPECT_FALSE(binary.pid.has_value());

    // The id is "label|plist path". The owning app is found from the program path inside the
    // bundle.
    const BackgroundItem& syncAgent = scan.items[7];
    EXPECT_EQ(syncAgent.id, "com.example.sync.agent|" + userAgents + "/com.example.sync.agent.plist");
    EXPECT_EQ(syncAgent.program, exampleApp + "/Contents/MacOS/agent");
    EXPECT_EQ(syncAgent.appPath, exampleApp); // owner of the program
    // Its label is listed by launchctl but without a pid, so it reads as not loaded rather than
    // unknown.
    EXPECT_EQ(syncAgent.isLoaded, std::optional<bool>(false));
    EXPECT_FALSE(syncAgent.pid.has_value());
    EXPECT_FALSE(syncAgent.requiresAdmin);

    // Both com.shared.label items take the listed pid 5150, but their ids differ by plist path.
    for (int i : {8, 9}) {
        EXPECT_EQ(scan.items[static_cast<std::size_t>(i)].isLoaded, std::optional<bool>(true));
        EXPECT_EQ(scan.items[static_cast<std::size_t>(i)].pid, std::optional<std::string>("5150"));
    }
    EXPECT_NE(scan.items[8].id, scan.items[9].id);
    // Without ProgramArguments, Program supplies the path.
    EXPECT_EQ(scan.items[10].program, "/usr/local/bin/tool");
    // No program links it to an app, so com.example.sync.helperd is matched by its label prefix.
    EXPECT_EQ(scan.items[11].appName, "Example Sync"); // by label
    // It is Apple because it sits in a system app, and it still names that app as owner. The next
    // item is Apple by its label and has no owner.
    EXPECT_TRUE(scan.items[12].isApple);
    EXPECT_EQ(scan.items[12].appName, "Chess");
    EXPECT_TRUE(scan.items[13].isApple);
    EXPECT_FALSE(scan.items[13].appName.has_value());
}

// Every file a scan would read is a FIFO, and opening one for reading with no writer would block.
// This test therefore only finishes if the scanner skips such files.
TEST_F(ExtensionsScannerFolders, NamedPipesInPlaceOfPropertyListsAreSkippedWithoutWaiting) {
    test::makeDirs(m_root / "home/Library/LaunchAgents");
    test::makeDirs(m_root / "machine/Library/Extensions/Pipe.kext/Contents");
    test::makeDirs(m_root / "App.app/Contents/Library/LoginItems/Helper.app/Contents");
    for (const std::string& pipe : {m_root / "home/Library/LaunchAgents/pipe.plist",
                                    m_root / "machine/Library/Extensions/Pipe.kext/Contents/Info.plist",
                                    m_root / "App.app/Contents/Library/LoginItems/Helper.app/Contents/Info.plist"}) {
        // mkfifo returns 0 on success. The stream output names the path that failed.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << pipe;
    }
    std::vector<InstalledApp> apps{makeApp(m_root / "App.app", "com.app", "App")};
    EXPECT_TRUE(ExtensionsScanner::scanKernelExtensions(apps, environment({})).thirdParty.empty());
    BackgroundItemScan background = ExtensionsScanner::scanBackgroundItems(apps, environment({}));
    // The login item survives because it needs no readable Info.plist. The FIFO agent and kext
    // give nothing.
    ASSERT_EQ(background.items.size(), 1u); // only the login item, named after its file
    EXPECT_EQ(background.items[0].label, "Helper");
}

// Nothing is written under the root, the only app points at a missing bundle, and every tool
// answers with an empty string. All three scans must come back empty with zero counts.
TEST_F(ExtensionsScannerFolders, MissingFoldersAndSilentToolsGiveEmptyLists) {
    ExtensionsScanner::Environment env = environment({});
    std::vector<InstalledApp> apps{makeApp(m_root / "Missing.app", "com.missing", "Missing")};
    EXPECT_TRUE(ExtensionsScanner::scanSystemExtensions(apps, env).empty());
    KernelExtensionScan kernel = ExtensionsScanner::scanKernelExtensions(apps, env);
    EXPECT_TRUE(kernel.thirdParty.empty());
    EXPECT_EQ(kernel.appleCount, 0);
    BackgroundItemScan background = ExtensionsScanner::scanBackgroundItems(apps, env);
    EXPECT_TRUE(background.items.empty());
    EXPECT_EQ(background.appleCount, 0);
}

// This machine.

TEST(ExtensionsScannerLive, AbsentToolsGiveNoOutput) {
    // Only tools that do not exist here are checked. Running a program that cannot be started must
    // give an empty string.
    for (std::string_view tool : {ExtensionsScanner::systemExtensionsTool, ExtensionsScanner::kernelExtensionsTool,
                                  ExtensionsScanner::launchctlTool}) {
        struct stat info {};
        if (::stat(std::string(tool).c_str(), &info) == 0) {
            continue;
        }
        EXPECT_EQ(ExtensionsScanner::run(std::string(tool), {"list"}), "") << tool;
    }
    // Output ending in a byte that is not valid UTF-8 is dropped as a whole. A non-zero exit
    // status still returns whatever was printed.
    EXPECT_EQ(ExtensionsScanner::run("/bin/sh", {"-c", "printf 'ok\\377'"}), "");
    EXPECT_EQ(ExtensionsScanner::run("/bin/sh", {"-c", "printf 'ok'; exit 3"}), "ok");
}

// Skipped as soon as any of the five paths exists, so it runs only on hosts that have none of the
// tools or folders scanAll reads.
TEST(ExtensionsScannerLive, InventoryOfThisMachineIsEmpty) {
    for (const char* path :
         {"/usr/bin/systemextensionsctl", "/usr/bin/kmutil", "/bin/launchctl", "/Library", "/Applications"}) {
        struct stat info {};
        if (::stat(path, &info) == 0) {
            GTEST_SKIP() << path << " exists here";
        }
    }
    ExtensionScanResult result = ExtensionsScanner::scanAll();
    EXPECT_TRUE(result.systemExtensions.empty());
    EXPECT_TRUE(result.kernelExtensions.empty());
    EXPECT_EQ(result.appleKextCount, 0);
    EXPECT_EQ(result.appleBackgroundCount, 0);
    // Bundles the user authorised may still bring embedded items; nothing else may appear.
    for (const BackgroundItem& item : result.backgroundItems) {
        // Any item that does appear must carry the embedded scope.
        EXPECT_EQ(item.scope, "App 内置");
    }
}

} // namespace
} // namespace qnt
