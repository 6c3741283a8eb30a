/*
 * Tests SystemDataScanner. It covers the fixed list of twenty-three locations and measure, with
 * its progress and per-item callbacks and its cancellation. It also covers the rule for when a
 * location counts as unreadable, snapshot parsing from captured tool output, and the listing of a
 * location's largest children. Trees are built in a temporary folder, and listUnder moves the four
 * absolute rows below it. Cases that depend on permissions run the scan in an unprivileged child,
 * so that mode-0 folders really fail to open. The one test that sets a language override clears it
 * when it ends.
 */
#include "engine/SystemDataScanner.h"

#include "FreshDefaults.h"
#include "TestSupport.h"
#include "engine/FileSizeCalculator.h"
#include "l10n/L10n.h"
#include "l10n/StringsTable.h"
#include "services/BookmarkStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qnt;

namespace {

// Reads the whole file in binary mode, so CRLF line ends in a fixture reach the parser unchanged.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The list for a home folder, with the four absolute rows moved below root so that nothing
// outside the test's folder is measured.
std::vector<SystemDataContributor> listUnder(const std::string& home, const std::string& root) {
    auto list = SystemDataScanner::contributors(home);
    for (auto& item : list) {
        // requiresAdmin marks the absolute rows, and each keeps its own path below the new prefix:
        // /Library/Logs becomes <root>/abs/Library/Logs.
        if (item.requiresAdmin) {
            item.path = root + "/abs" + item.path;
        }
    }
    return list;
}

// One callback as it arrived: either a progress report or the index of a finished item. Keeping
// both kinds in one vector records how they interleave.
struct Event {
    enum Kind { report, item } kind;
    SystemDataProgress progress;
    std::size_t index = 0;
};

// Runs measure and replaces items with its result, logging both callbacks in call order. afterItem
// runs inside the item callback, so a test can act between one item and the next, for example by
// cancelling.
std::vector<Event> measureLogged(std::vector<SystemDataContributor>& items, const ScanCancellation& token,
                                 const std::function<void(std::size_t)>& afterItem = {}) {
    std::vector<Event> events;
    items = SystemDataScanner::measure(
        items, token,
        [&](const SystemDataProgress& p) {
            events.push_back({Event::report, p, 0});
        },
        [&](std::size_t i, const SystemDataContributor&) {
            events.push_back({Event::item, {}, i});
            if (afterItem) {
                afterItem(i);
            }
        });
    return events;
}

} // namespace

TEST(SystemDataScanner, ListsTheTwentyThreeLocationsInOrder) {
    struct Expected {
        const char* id;
        const char* path; // "~" stands for the home folder
        SafetyLevel safety;
    };
    const Expected expected[] = {
        {"user-caches", "~/Library/Caches", SafetyLevel::safe},
        {"app-support", "~/Library/Application Support", SafetyLevel::caution},
        {"containers", "~/Library/Containers", SafetyLevel::caution},
        {"group-containers", "~/Library/Group Containers", SafetyLevel::dangerous},
        {"derived-data", "~/Library/Developer/Xcode/DerivedData", SafetyLevel::safe},
        {"xcode-archives", "~/Library/Developer/Xcode/Archives", SafetyLevel::caution},
        {"device-support", "~/Library/Developer/Xcode/iOS DeviceSupport", SafetyLevel::safe},
        {"simulators", "~/Library/Developer/CoreSimulator", SafetyLevel::caution},
        {"ios-backups", "~/Library/Application Support/MobileSync/Backup", SafetyLevel::caution},
        {"mail", "~/Library/Mail", SafetyLevel::dangerous},
        {"messages", "~/Library/Messages", SafetyLevel::dangerous},
        {"icloud", "~/Library/Mobile Documents", SafetyLevel::dangerous},
        {"cloud-storage", "~/Library/CloudStorage", SafetyLevel::dangerous},
        {"docker", "~/Library/Containers/com.docker.docker/Data/vms", SafetyLevel::caution},
        {"orbstack", "~/.orbstack", SafetyLevel::caution},
        {"ollama", "~/.ollama/models", SafetyLevel::caution},
        {"lmstudio", "~/.lmstudio", SafetyLevel::caution},
        {"homebrew-cache", "~/Library/Caches/Homebrew", SafetyLevel::safe},
        {"trash", "~/.Trash", SafetyLevel::safe},
        {"system-caches", "/Library/Caches", SafetyLevel::caution},
        {"system-logs", "/Library/Logs", SafetyLevel::safe},
        {"private-var-log", "/private/var/log", SafetyLevel::caution},
        {"swap-files", "/private/var/vm", SafetyLevel::dangerous},
    };
    const std::string home = "/Users/tester";
    const auto list = SystemDataScanner::contributors(home);
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        const std::string path = expected[i].path;
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].path, path[0] == '~' ? home + path.substr(1) : path);
        EXPECT_EQ(list[i].safety, expected[i].safety);
        // Rows 19 to 22 are the four absolute locations and the only ones that need admin rights.
        EXPECT_EQ(list[i].requiresAdmin, i >= 19);
        EXPECT_FALSE(list[i].isProtected);
        EXPECT_TRUE(list[i].canOpenInFinder);
        // Before measure runs, each row has no size, exists is true and accessError is false.
        EXPECT_EQ(list[i].size, std::nullopt);
        EXPECT_TRUE(list[i].exists);
        EXPECT_FALSE(list[i].accessError);
        EXPECT_FALSE(list[i].title.empty());
        EXPECT_FALSE(list[i].explanation.empty());
    }
    // No override is set here, so titles and categories are compared in the default language's
    // text.
    EXPECT_EQ(list[0].title, "用户缓存");
    EXPECT_EQ(list[0].category, "缓存");
    EXPECT_EQ(list[22].title, "交换文件");
    EXPECT_EQ(list[22].category, "内存");
    // Without a home given, the rows start from the real home folder.
    const auto real = SystemDataScanner::contributors();
    // The no-argument form starts from the real home folder, as BookmarkStore reports it.
    EXPECT_EQ(real.front().path, BookmarkStore::realHomeDirectory() + "/Library/Caches");
}

// Only the user's caches exist (with Homebrew's cache inside them): every item is reported
// before and after it is measured, and a nested location counts again in the running sum.
TEST(SystemDataScanner, MeasuresEachItemBetweenTwoReports) {
    test::FreshDefaults defaults;
    // German is chosen so the report checks can tell a translated currentTitle apart from the
    // untranslated key.
    L10n::setOverrideCode("de");
    test::TempDir dir;
    const std::string home = dir / "home";
    test::writeFile(home + "/Library/Caches/app/cache.db", std::string(300'000, 'c'));
    test::writeFile(home + "/Library/Caches/Homebrew/pkg.tar.gz", std::string(200'000, 'h'));
    auto items = listUnder(home, dir.path());
    const auto input = items;
    // Expected sizes come from the same calculator, so block rounding of the written files cannot
    // make the comparison fail.
    const std::int64_t caches = FileSizeCalculator::measure(home + "/Library/Caches").bytes;
    const std::int64_t homebrew = FileSizeCalculator::measure(home + "/Library/Caches/Homebrew").bytes;

    const auto events = measureLogged(items, ScanCancellation());

    const std::size_t n = input.size();
    // One opening report, then three events per item (a report before, the item callback, a report
    // after): 1 + 3 × 23 = 70 events.
    ASSERT_EQ(events.size(), 1 + 3 * n);
    // The braces read {completed, 23 items, title, bytes}. The opening report has no title and no
    // bytes yet.
    EXPECT_EQ(events[0].progress, (SystemDataProgress{0, 23, "", 0}));
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(input[i].id);
        const auto& before = events[1 + 3 * i];
        const auto& item = events[2 + 3 * i];
        const auto& after = events[3 + 3 * i];
        ASSERT_EQ(before.kind, Event::report);
        ASSERT_EQ(item.kind, Event::item);
        ASSERT_EQ(after.kind, Event::report);
        EXPECT_EQ(item.index, i);
        EXPECT_EQ(before.progress.completed, static_cast<std::int64_t>(i));
        EXPECT_EQ(before.progress.bytes, sum);
        EXPECT_EQ(before.progress.currentTitle, L10n::t(input[i].title));
        // A missing row adds nothing. homebrew-cache lies inside user-caches but is added again,
        // so its 200,000-byte file counts twice in the running sum.
        sum += items[i].size.value_or(0);
        EXPECT_EQ(after.progress,
                  (SystemDataProgress{static_cast<std::int64_t>(i) + 1, 23, before.progress.currentTitle, sum}));
    }
    EXPECT_EQ(sum, caches + homebrew);
    // The last report carries row 22's title translated into German.
    EXPECT_EQ(events.back().progress.currentTitle, "Auslagerungsdateien");

    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(input[i].id);
        // Only the two rows whose folders were written exist and get a size. Every row keeps its
        // id and has no access error.
        const bool present = input[i].id == std::string("user-caches") || input[i].id == std::string("homebrew-cache");
        EXPECT_EQ(items[i].exists, present);
        EXPECT_EQ(items[i].size.has_value(), present);
        EXPECT_FALSE(items[i].accessError);
        EXPECT_EQ(items[i].id, input[i].id);
    }
    EXPECT_EQ(items[0].size, caches);
    // Row 17 is homebrew-cache.
    EXPECT_EQ(items[17].size, homebrew);
    L10n::setOverrideCode(std::nullopt);
}

TEST(SystemDataScanner, StopsBetweenItemsWhenCancelled) {
    test::TempDir dir;
    test::writeFile(dir / "home/Library/Caches/a", std::string(10'000, 'a'));
    test::writeFile(dir / "home/Library/Application Support/b", std::string(10'000, 'b'));
    const auto input = listUnder(dir / "home", dir.path());

    // Cancelled before the call: the first report, and the list back as it came.
    ScanCancellation cancelled;
    cancelled.cancel();
    auto items = input;
    auto events = measureLogged(items, cancelled);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].progress, (SystemDataProgress{0, 23, "", 0}));
    // Cancelled before the first item, no row is measured or changed.
    EXPECT_EQ(items, input);

    // Cancelled while the second item is measured: it finishes, nothing after it starts.
    ScanCancellation token;
    items = input;
    events = measureLogged(items, token, [&](std::size_t i) {
        if (i == 1) {
            token.cancel();
        }
    });
    // The opening report plus two rounds of three events: 1 + 2 × 3 = 7. The third item never
    // starts.
    ASSERT_EQ(events.size(), 7u);
    // Cancelling inside item 1's callback still lets its closing report count it, so completed is
    // 2.
    EXPECT_EQ(events.back().progress.completed, 2);
    EXPECT_TRUE(items[0].size.has_value());
    EXPECT_TRUE(items[1].size.has_value());
    // Every row from index 2 on is exactly as it came in.
    EXPECT_TRUE(std::equal(items.begin() + 2, items.end(), input.begin() + 2));
}

// Read errors alone do not make a location unreadable; reaching no file bytes at all does.
// A folder's own entry occupies blocks here, so the byte total is never 0.
TEST(SystemDataScanner, MarksALocationUnreadableOnlyWhenNoFileBytesWereReached) {
    struct Case {
        const char* label;
        std::function<void(const std::string&)> build;
        bool accessError;
    };
    // Mode 0 means an unprivileged process can neither list nor enter the folder, so its 50,000
    // bytes are never reached.
    const auto lockedFolder = [](const std::string& root) {
        test::writeFile(root + "/locked/secret.db", std::string(50'000, 's'));
        ASSERT_EQ(::chmod((root + "/locked").c_str(), 0), 0);
    };
    const Case cases[] = {
        {"every entry unreadable", [&](const std::string& root) { lockedFolder(root); }, true},
        {"unreadable beside empty files and links",
         [&](const std::string& root) {
             lockedFolder(root);
             test::writeFile(root + "/empty.log", "");
             // The empty file and the symlink are expected to add no file bytes, so this case
             // still counts as unreadable.
             ASSERT_EQ(::symlink("/etc/hostname", (root + "/link").c_str()), 0);
         },
         true},
        {"unreadable beside readable bytes",
         [&](const std::string& root) {
             lockedFolder(root);
             // Readable bytes two levels down are enough to clear the error, even though the
             // locked folder still fails.
             test::writeFile(root + "/deep/er/readable.log", std::string(9000, 'r'));
         },
         false},
        {"readable and empty", [](const std::string&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string root = dir / "home/Library/Caches";
        test::makeDirs(root);
        // Every folder on the way to root is opened to 0755, so the unprivileged child can reach
        // root whatever mode the folders were made with.
        for (const std::string& p : {dir / "home", dir / "home/Library", root}) {
            ::chmod(p.c_str(), 0755);
        }
        c.build(root);
        auto items = listUnder(dir / "home", dir.path());
        // Only the first row is kept: user-caches, whose path is home/Library/Caches.
        items.resize(1);
        const std::string outcome = test::runUnprivileged([&] {
            const auto measured = SystemDataScanner::measure(items, ScanCancellation(), {});
            // The result travels back as text: accessError as 0 or 1, a space, then the size, or
            // -1 when there is none.
            return std::to_string(measured[0].accessError) + " " + std::to_string(measured[0].size.value_or(-1));
        });
        EXPECT_EQ(outcome.substr(0, 1), c.accessError ? "1" : "0") << outcome;
        EXPECT_NE(outcome.substr(2), "-1") << "a location that exists has a size";
        ::chmod((root + "/locked").c_str(), 0755);
    }
}

TEST(SystemDataScanner, ParsesLocalSnapshotsFromCapturedOutputs) {
    struct Case {
        const char* fixture;
        std::vector<std::string> names;
    };
    // Each fixture is captured tool output. id keeps the com.apple.TimeMachine. prefix in front of
    // the name, and name has it removed.
    const Case cases[] = {
        {"listlocalsnapshots-sonoma.txt",
         {"2024-01-15-101112.local", "2024-01-16-093045.local", "2024-01-16-103310.local"}},
        {"listlocalsnapshots-catalina.txt", {"2019-11-20-141523", "2019-11-20-151702"}},
        {"listlocalsnapshots-padded-crlf.txt", {"2024-03-02-080001.local", "2024-03-02-090002.local"}},
        {"listlocalsnapshots-mixed.txt", {"2024-05-30-224501.local"}},
        {"listlocalsnapshots-none.txt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto snapshots =
            SystemDataScanner::parseLocalSnapshots(readFile(std::string(QNT_FIXTURES_DIR) + "/tmutil/" + c.fixture));
        ASSERT_EQ(snapshots.size(), c.names.size());
        for (std::size_t i = 0; i < snapshots.size(); ++i) {
            EXPECT_EQ(snapshots[i].id, "com.apple.TimeMachine." + c.names[i]);
            EXPECT_EQ(snapshots[i].name, c.names[i]);
            EXPECT_EQ(snapshots[i].kind, "Time Machine");
            EXPECT_TRUE(snapshots[i].purgeable);
        }
    }
    // Every occurrence of the prefix goes from the name; garbage gives nothing and no crash.
    const auto twice = SystemDataScanner::parseLocalSnapshots("com.apple.TimeMachine.x.com.apple.TimeMachine.y");
    ASSERT_EQ(twice.size(), 1u);
    // Both prefixes are removed and the pieces are joined: "x." followed by "y" gives "x.y".
    EXPECT_EQ(twice[0].name, "x.y");
    // The explicit length keeps the leading NUL byte in the input and cuts the prefix short, so
    // nothing matches.
    EXPECT_TRUE(SystemDataScanner::parseLocalSnapshots(std::string("\0\xff\n\n  \t\ncom.apple.Time", 20)).empty());
    EXPECT_TRUE(SystemDataScanner::parseLocalSnapshots("").empty());
}

TEST(SystemDataScanner, HasNoLocalSnapshotsWithoutTheTool) {
    // The test runs only where the tool is absent. With the tool present, the result would depend
    // on the machine.
    if (::access("/usr/bin/tmutil", X_OK) == 0) {
        GTEST_SKIP() << "the snapshot tool exists here";
    }
    EXPECT_TRUE(SystemDataScanner::localSnapshots().empty());
}

TEST(SystemDataScanner, ListsTheLargestVisibleChildren) {
    test::TempDir dir;
    const std::string root = dir / "caches";
    // File fi holds 4096 × (i + 1) bytes, so every size differs and f99 is the largest.
    for (int i = 0; i < 100; ++i) {
        test::writeFile(root + "/f" + std::to_string(i), std::string(static_cast<std::size_t>(4096 * (i + 1)), 'x'));
    }
    // Both hidden entries are far larger than f99's 409,600 bytes, yet neither may appear in the
    // list.
    test::writeFile(root + "/.hidden", std::string(4'000'000, 'h'));
    test::writeFile(root + "/.hiddendir/big", std::string(4'000'000, 'h'));
    // Row 0 is user-caches, a safe row. Only its path is replaced, and each child is expected to
    // carry the safe risk level.
    auto contributor = SystemDataScanner::contributors("/nonexistent").front();
    contributor.path = root;

    // A limit of 80 cuts the 100 visible files down to the 80 largest, from f99 to f20, largest
    // first.
    const auto children = SystemDataScanner::children(contributor, 80);
    ASSERT_EQ(children.size(), 80u);
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string name = "f" + std::to_string(99 - i);
        EXPECT_EQ(children[i].name, name);
        EXPECT_EQ(children[i].id, root + "/" + name);
        EXPECT_EQ(children[i].url, children[i].id);
        EXPECT_EQ(children[i].size, FileSizeCalculator::measure(children[i].id).bytes);
        EXPECT_FALSE(children[i].isDirectory);
        EXPECT_EQ(children[i].risk, SafetyLevel::safe);
    }
    // A limit above the count returns all 100 visible files and still leaves out the hidden ones.
    EXPECT_EQ(SystemDataScanner::children(contributor, 1000).size(), 100u);

    contributor.path = dir / "missing";
    EXPECT_TRUE(SystemDataScanner::children(contributor, 80).empty());
    contributor.path = root + "/f1";
    // A path that is a file or that does not exist lists no children.
    EXPECT_TRUE(SystemDataScanner::children(contributor, 80).empty()) << "a file is no folder";
}

// Equal sizes keep the order in which the folder lists its entries; a link to a folder is not a
// folder and is not followed.
TEST(SystemDataScanner, KeepsListingOrderForEqualSizesAndNeverFollowsLinks) {
    test::TempDir dir;
    const std::string root = dir / "logs";
    // Five files of equal size, with names that are not sorted, so any reordering of ties would
    // show.
    for (const char* name : {"m", "c", "x", "a", "q"}) {
        test::writeFile(root + "/" + name, std::string(5000, 'l'));
    }
    test::writeFile(root + "/sub/big.log", std::string(400'000, 'b'));
    ASSERT_EQ(::symlink((root + "/sub").c_str(), (root + "/link").c_str()), 0);
    // Row 20 is system-logs, a safe row.
    auto contributor = SystemDataScanner::contributors("/nonexistent")[20];
    contributor.path = root;

    std::vector<std::string> listed;
    DIR* d = ::opendir(root.c_str());
    ASSERT_NE(d, nullptr);
    // The folder's own listing order is the order expected for ties. The filter keeps the
    // one-letter names and drops ".".
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() == 1 && name != ".") {
            listed.push_back(name);
        }
    }
    ::closedir(d);

    const auto children = SystemDataScanner::children(contributor, 80);
    // Five files, sub and link give 7 children, with nothing from inside sub.
    ASSERT_EQ(children.size(), 7u);
    // sub holds 400,000 bytes, more than any other entry, so it comes first.
    EXPECT_EQ(children[0].name, "sub");
    EXPECT_TRUE(children[0].isDirectory);
    std::vector<std::string> equal;
    for (const auto& child : children) {
        if (child.name == "link") {
            EXPECT_FALSE(child.isDirectory);
            // The link is measured as its own small entry, not as the folder it points to.
            EXPECT_LT(child.size, 400'000);
        } else if (child.name.size() == 1) {
            equal.push_back(child.name);
        }
        EXPECT_EQ(child.risk, SafetyLevel::safe);
    }
    EXPECT_EQ(equal, listed);
}

// The page shows every title, group label and explanation translated.
TEST(SystemDataScanner, EveryTextHasATranslationInEveryTable) {
    // Every listed language table must have a non-empty entry for each row's texts.
    for (const char* code : {"en", "zh-Hant", "es", "de", "fr", "ja", "ko"}) {
        SCOPED_TRACE(code);
        const auto table =
            StringsTable::parse(readFile(std::string(QNT_SHARE_DIR) + "/" + code + ".lproj/Localizable.strings"));
        for (const auto& item : SystemDataScanner::contributors("/h")) {
            // The title, category and explanation are each used as keys into the table.
            for (const auto& key : {item.title, item.category, item.explanation}) {
                const auto found = table.find(key);
                ASSERT_NE(found, table.end()) << key;
                EXPECT_FALSE(found->second.empty()) << key;
            }
        }
    }
}
