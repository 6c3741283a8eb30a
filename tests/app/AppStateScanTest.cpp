/*
 * Tests AppState's scan flow using a fake scanTree service. The service reports one progress
 * update, then waits at a gate, waits for cancellation, or throws, and it records the root and
 * threshold it was handed. Most tests call performScan and poll with waitUntil until isScanning
 * turns false. They then check the published tree, selection, toast, scanError and scan root.
 * Further cases cover the stored minimum-size threshold, results that arrive after the state is
 * deleted, a real DiskScanner walk, the folder picker, toast replacement, navigation, protection
 * verdicts, clearing results, and a scan queued behind a running deletion.
 */
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "services/BookmarkStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qnt {
namespace {

// A small finalised tree: root /r with a big folder, a small file and a package.
FileNode::Ptr makeTree(const std::string& rootPath = "/r") {
    // Child order is big (9000 bytes), Tool.app (500) and note.txt (100). The tree is finalised
    // only after every child is appended. After a scan of this tree the state is expected to
    // select big, its first and largest child.
    auto root = FileNode::makeDirectory(rootPath);
    auto big = FileNode::makeDirectory("big");
    big->append(FileNode::makeFile("movie.mov", 9000, 9000, std::nullopt));
    auto app = FileNode::makeDirectory("Tool.app");
    // The flag is what makes the navigation test see Tool.app as a package: enter only selects it,
    // while goTo opens it.
    app->isPackage = true;
    app->append(FileNode::makeFile("binary", 500, 500, std::nullopt));
    root->append(big);
    root->append(app);
    root->append(FileNode::makeFile("note.txt", 100, 100, std::nullopt));
    root->finalizeTree();
    return root;
}

// Linear search over direct children only; it returns nullptr when no child has that name.
FileNode::Ptr child(const FileNode::Ptr& node, const std::string& name) {
    for (const auto& c : node->children) {
        if (c->name == name) {
            return c;
        }
    }
    return nullptr;
}

// A scanner that reports progress, then waits at a gate and returns what the test set.
struct FakeScanner {
    // Holds the scan thread after its progress report until the test opens it, so the test can
    // inspect the state while the scan is still running.
    test::Gate gate;
    // Atomic because the scan thread increments it while the test thread reads it.
    std::atomic<int> calls{0};
    FileNode::Ptr result;
    // When set, the scan skips the gate and polls the cancellation token every millisecond,
    // returning nullptr once it is cancelled.
    bool waitForCancel = false;
    // When set, the scan throws after the gate opens instead of returning result; the failure test
    // expects this to look the same as a null result.
    bool throwInstead = false;
    // Written on the scan thread; the test reads these only after the scan has finished.
    std::string lastRoot;
    std::int64_t lastThreshold = 0;

    AppServices services() {
        auto s = test::fakeServices();
        // The lambda captures this, so every test declares the FakeScanner before the AppState and
        // keeps it alive longer.
        s.scanTree = [this](const std::string& root, std::int64_t threshold, const ScanCancellation& token,
                            const DiskScanner::ProgressCallback& progress) -> FileNode::Ptr {
            ++calls;
            lastRoot = root;
            lastThreshold = threshold;
            ScanProgress report;
            report.currentPath = root + "/x";
            report.files = 7;
            report.errors = 5; // entries of a folder that can be listed but not entered count apiece
            // lastScanErrors is later expected to be 2, so the state reports this count and not
            // the 5 in errors.
            report.unreadableDirs = 2;
            // Reported once before any blocking, so a test can wait for files == 7 while the walk
            // is still held.
            progress(report);
            if (waitForCancel) {
                while (!token.isCancelled()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return nullptr;
            }
            gate.wait();
            if (throwInstead) {
                throw std::runtime_error("walk failed");
            }
            return result;
        };
        return s;
    }
};

// Starts a scan and runs the event loop until it has finished.
bool scanToEnd(AppState& state, const std::string& path) {
    // Returns false if waitUntil gives up before the scan ends, and callers ASSERT on it.
    state.performScan(path);
    return test::waitUntil([&] { return !state.isScanning(); });
}

class AppStateScan : public test::StateTest {};

TEST_F(AppStateScan, PublishesProgressThenTheTreeTheFirstChildAndTheNotice) {
    FakeScanner scanner;
    scanner.result = makeTree();
    AppState state(scanner.services());
    // Starting on another page shows that performScan itself switches to analysis.
    state.setSection(AppSection::overview);

    state.performScan("/r");
    EXPECT_TRUE(state.isScanning());
    EXPECT_EQ(state.section(), AppSection::analysis);
    EXPECT_EQ(state.scanRootURL(), std::optional<std::string>("/r"));
    // The first accepted scan brings the generation to 1.
    EXPECT_EQ(state.scanGeneration(), 1);
    // Waits for the progress report from the scan thread; rootNode stays null until the walk
    // completes.
    ASSERT_TRUE(test::waitUntil([&] { return state.progress().files == 7; }));
    EXPECT_EQ(state.progress().currentPath, "/r/x");
    EXPECT_EQ(state.rootNode(), nullptr);
    // With nothing stored, the threshold is the 1.0 MB default times 1'000'000.
    EXPECT_EQ(scanner.lastThreshold, 1'000'000);

    // A second request while the first runs changes nothing, not even the section.
    state.setSection(AppSection::settings);
    state.performScan("/other");
    EXPECT_EQ(state.section(), AppSection::settings);
    EXPECT_EQ(state.scanRootURL(), std::optional<std::string>("/r"));
    EXPECT_EQ(state.scanGeneration(), 1);

    scanner.gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    // A single call shows that the "/other" request never started a walk.
    EXPECT_EQ(scanner.calls, 1);
    EXPECT_EQ(state.rootNode(), scanner.result);
    EXPECT_EQ(state.currentNode(), scanner.result);
    EXPECT_EQ(state.selectedNode(), child(scanner.result, "big"));
    // Matches the 2 unreadableDirs in the fake's report, not its 5 errors.
    EXPECT_EQ(state.lastScanErrors(), 2);
    EXPECT_GE(state.lastScanDuration(), 0.0);
    EXPECT_FALSE(state.scanError().has_value());
    ASSERT_TRUE(state.toast().has_value());
    // The expected text is rebuilt from the root's own size and fileCount with the same
    // formatters, so it follows whatever finalizeTree computed.
    EXPECT_EQ(state.toast()->text, "扫描完成：" + formattedBytesShort(scanner.result->size) + "，" +
                                       formattedCount(scanner.result->fileCount) + " 个文件");
}

TEST_F(AppStateScan, CancelledScanKeepsTheOldTreeAndSaysSo) {
    FakeScanner scanner;
    scanner.result = makeTree("/a");
    AppState state(scanner.services());
    // Opened before the first scan so that it completes with no further help.
    scanner.gate.open();
    ASSERT_TRUE(scanToEnd(state, "/a"));
    const auto treeA = state.rootNode();

    // The second scan now blocks until cancelled, ignoring the open gate.
    scanner.waitForCancel = true;
    state.performScan("/b");
    ASSERT_TRUE(state.scanCancellation());
    // The token the state exposes is the one handed to scanTree, so cancelling it ends the fake's
    // polling loop.
    state.scanCancellation()->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "已取消扫描");
    EXPECT_EQ(state.rootNode(), treeA);
    EXPECT_EQ(state.currentNode(), treeA);
    // The scan root has already moved to /b, although the tree shown is still /a's.
    EXPECT_EQ(state.scanRootURL(), std::optional<std::string>("/b"));
    EXPECT_FALSE(state.scanError().has_value());
}

TEST_F(AppStateScan, FailedScanKeepsTheOldTreeAndSetsScanError) {
    // Two failure shapes, the scanner returning nullptr or throwing, must end the same way.
    for (bool throws : {false, true}) {
        FakeScanner scanner;
        scanner.result = makeTree("/a");
        AppState state(scanner.services());
        scanner.gate.open();
        ASSERT_TRUE(scanToEnd(state, "/a"));
        const auto treeA = state.rootNode();
        const double durationA = state.lastScanDuration();
        // Snapshot taken so the failed scan can be shown to post no new toast and keep the old
        // duration.
        const auto toastA = state.toast();

        scanner.result = nullptr;
        scanner.throwInstead = throws;
        state.performScan("/missing");
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); })) << throws;
        EXPECT_EQ(state.scanError(), std::optional<std::string>("无法扫描所选目录，请检查路径或权限。"));
        EXPECT_EQ(state.toast(), toastA); // no new notice
        EXPECT_FALSE(state.alertMessage().has_value());
        EXPECT_EQ(state.rootNode(), treeA);
        EXPECT_EQ(state.lastScanDuration(), durationA);
        EXPECT_EQ(state.scanRootURL(), std::optional<std::string>("/missing"));
    }
}

TEST_F(AppStateScan, EmptyFolderSelectsTheRootItself) {
    FakeScanner scanner;
    // A directory with no children, so the selection falls back to the root itself.
    scanner.result = FileNode::makeDirectory("/empty");
    scanner.result->finalizeTree();
    AppState state(scanner.services());
    scanner.gate.open();
    ASSERT_TRUE(scanToEnd(state, "/empty"));
    EXPECT_EQ(state.selectedNode(), scanner.result);
}

// The stored value is in MB and multiplied by 1'000'000, e.g. 0.25 becomes 250'000. Values under
// 0.1 are raised to 100'000. 9.2e12 MB gives 9.2e18 bytes, which still fits in int64 (max about
// 9.22e18), while 9.3e12 overflows and falls back to the default like NaN, infinity, a string or a
// bool.
TEST_F(AppStateScan, StoredMinimumFileSizeSetsTheThreshold) {
    const struct {
        PlistValue stored;
        std::int64_t threshold;
    } cases[] = {{0.25, 250'000},
                 {2.5, 2'500'000},
                 {16, 16'000'000},
                 // Beyond the settings page's choices, used all the same, never below 0.1 MB.
                 {20, 20'000'000},
                 {std::int64_t{0}, 100'000},
                 {-3, 100'000},
                 {9.2e12, 9'200'000'000'000'000'000},
                 // No number, or a byte count that does not fit: as if nothing were stored.
                 {std::nan(""), 1'000'000},
                 {std::numeric_limits<double>::infinity(), 1'000'000},
                 {9.3e12, 1'000'000},
                 {1e300, 1'000'000},
                 {"4", 1'000'000},
                 {true, 1'000'000}};
    // Each case writes the key before building a fresh state. scanner.result stays null, so each
    // scan fails, but only the threshold passed in is checked.
    for (const auto& c : cases) {
        UserDefaults::standard().set("minFileSizeMB", c.stored);
        FakeScanner scanner;
        AppState state(scanner.services());
        scanner.gate.open();
        ASSERT_TRUE(scanToEnd(state, "/r"));
        // The XML form of the stored value identifies the failing row.
        EXPECT_EQ(scanner.lastThreshold, c.threshold) << PropertyList::toXml(c.stored);
    }
}

TEST_F(AppStateScan, ResultsOfAGoneStateAreDropped) {
    FakeScanner scanner;
    scanner.result = makeTree();
    // Allocated with new so the state can be destroyed while its scan thread is still held at the
    // gate.
    auto* state = new AppState(scanner.services());
    state->performScan("/r");
    ASSERT_TRUE(test::waitUntil([&] { return state->progress().files == 7; }));
    delete state;
    scanner.gate.open();
    // Gives the late completion time to arrive. The test passes only if it does not touch the
    // deleted state and the walk ran exactly once.
    test::spin(std::chrono::milliseconds(100)); // the completion arrives and is dropped
    EXPECT_EQ(scanner.calls, 1);
}

TEST_F(AppStateScan, RealScannerOnAFixtureTree) {
    // big/one.bin is 3,000,000 bytes, above the 1 MB threshold. small.txt is 5 bytes and empty
    // holds no file.
    test::TempDir dir("qnt-scan-tree-");
    test::writeFile(dir / "big/one.bin", std::string(3'000'000, 'a'));
    test::writeFile(dir / "small.txt", "hello");
    test::makeDirs(dir / "empty");
    auto services = test::fakeServices();
    services.scanTree = &DiskScanner::scan;
    AppState state(std::move(services));
    ASSERT_TRUE(scanToEnd(state, dir.path()));
    ASSERT_TRUE(state.rootNode()) << state.scanError().value_or("");
    EXPECT_EQ(state.rootNode()->path(), dir.path());
    ASSERT_TRUE(state.selectedNode());
    EXPECT_EQ(state.selectedNode()->name, "big");
    // Both files are counted, including small.txt below the threshold.
    EXPECT_EQ(state.rootNode()->fileCount, 2);
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_NE(state.toast()->text.find("2 个文件"), std::string::npos) << state.toast()->text;

    // The second scan fails, but the first tree stays published.
    ASSERT_TRUE(scanToEnd(state, dir / "does-not-exist"));
    EXPECT_TRUE(state.scanError().has_value());
    EXPECT_EQ(state.rootNode()->path(), dir.path());
}

TEST_F(AppStateScan, ChooseFolderRemembersAndScansTheChosenFolder) {
    FakeScanner scanner;
    // Opened up front so the scan of a picked folder finishes with no further help.
    scanner.gate.open();
    auto services = scanner.services();
    std::vector<FolderPickerRequest> requests;
    std::optional<std::string> answer;
    std::vector<std::string> added;
    // Records each request and returns answer; nullopt stands for a cancelled picker.
    services.pickFolder = [&](const FolderPickerRequest& r) {
        requests.push_back(r);
        return answer;
    };
    services.addAuthorizedFolder = [&](const std::string& path) {
        added.push_back(path);
        return false; // already stored: scanned all the same
    };
    // Counts the folders added so far, so authorizedDirectoryCount should read 1 after one pick.
    services.authorizedFolderCount = [&] { return static_cast<std::int64_t>(added.size()); };
    AppState state(std::move(services));

    state.chooseFolderAndScan(); // cancelled: nothing
    EXPECT_EQ(scanner.calls, 0);
    EXPECT_FALSE(state.isScanning());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].prompt, "开始扫描");
    EXPECT_EQ(requests[0].message, "选择要分析空间占用的目录");
    // The picker starts in BookmarkStore's real home directory.
    EXPECT_EQ(requests[0].startDirectory, BookmarkStore::realHomeDirectory());

    answer = "/picked";
    state.chooseFolderAndScan();
    EXPECT_EQ(added, std::vector<std::string>{"/picked"});
    EXPECT_EQ(state.authorizedDirectoryCount(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    EXPECT_EQ(scanner.lastRoot, "/picked");
}

TEST_F(AppStateScan, NewerNoticeReplacesTheOlderAndKeepsItsFullTime) {
    auto services = test::fakeServices();
    // Timeline: first at 0 ms, second at about 200 ms, check at about 350 ms. That is past the
    // first notice's 300 ms expiry but before the second's, about 500 ms. The first notice's
    // expiry must not clear the second.
    services.toastDuration = std::chrono::milliseconds(300);
    AppState state(std::move(services));
    state.showToast("first");
    // The id tells notices apart even when their text would match.
    const auto firstID = state.toast()->id;
    test::spin(std::chrono::milliseconds(200));
    state.showToast("second");
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "second");
    EXPECT_NE(state.toast()->id, firstID);
    test::spin(std::chrono::milliseconds(150)); // past the first notice's expiry
    ASSERT_TRUE(state.toast().has_value());
    EXPECT_EQ(state.toast()->text, "second");
    // The second notice still expires on its own, well within 2 s.
    EXPECT_TRUE(test::waitUntil([&] { return !state.toast().has_value(); }, std::chrono::seconds(2)));
}

TEST_F(AppStateScan, NavigationOpensDirectoriesAndSelectsEverything) {
    const auto tree = makeTree();
    const auto big = child(tree, "big");
    const auto app = child(tree, "Tool.app");
    const auto note = child(tree, "note.txt");
    AppState state(test::fakeServices());
    // Navigation is tested on a tree set directly, without a scan.
    state.setCurrentNode(tree);

    state.enter(app); // a package is selected, not opened
    EXPECT_EQ(state.currentNode(), tree);
    EXPECT_EQ(state.selectedNode(), app);
    // A file entered is selected, but the current folder stays the same.
    state.enter(note);
    EXPECT_EQ(state.currentNode(), tree);
    EXPECT_EQ(state.selectedNode(), note);
    // An ordinary directory is both opened and selected.
    state.enter(big);
    EXPECT_EQ(state.currentNode(), big);
    EXPECT_EQ(state.selectedNode(), big);

    state.goTo(app); // a package is opened by a jump
    EXPECT_EQ(state.currentNode(), app);
    EXPECT_EQ(state.selectedNode(), app);
    state.goTo(note); // a file: nothing
    EXPECT_EQ(state.currentNode(), app);
    EXPECT_EQ(state.selectedNode(), app);
}

TEST_F(AppStateScan, ProtectionReasonRefusesTheScanRootByIdentity) {
    FakeScanner scanner;
    scanner.result = makeTree();
    scanner.gate.open();
    auto services = scanner.services();
    std::vector<std::string> asked;
    services.protectionReason = [&](const std::string& path) -> std::optional<std::string> {
        asked.push_back(path);
        if (path == "/r/big") {
            return std::string("系统保护路径，无法删除");
        }
        return std::nullopt;
    };
    AppState state(std::move(services));
    ASSERT_TRUE(scanToEnd(state, "/r"));
    // The root is refused with a fixed message by identity, and the protectionReason service is
    // not consulted for it.
    EXPECT_EQ(state.protectionReason(state.rootNode()), std::optional<std::string>("不能删除正在分析的根目录"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(state.protectionReason(child(state.rootNode(), "big")),
              std::optional<std::string>("系统保护路径，无法删除"));
    EXPECT_EQ(state.protectionReason(child(state.rootNode(), "note.txt")), std::nullopt);
    // Another tree's root with the same path is no scan root.
    EXPECT_EQ(state.protectionReason(makeTree()), std::nullopt);
    // One service call per non-root query, in call order.
    EXPECT_EQ(asked, (std::vector<std::string>{"/r/big", "/r/note.txt", "/r"}));
}

// Where the path allows the deletion, the place is judged as the deletion judges it, and its
// verdict (the refusal and the place it names) is what the state gives; the scan root and a path
// refused already are not judged again.
TEST_F(AppStateScan, ProtectionJudgesThePlaceOnceThePathAllowsIt) {
    FakeScanner scanner;
    scanner.result = makeTree();
    scanner.gate.open();
    auto services = scanner.services();
    // Only /r/big is refused by path; every other path is allowed.
    services.protectionReason = [](const std::string& path) -> std::optional<std::string> {
        return path == "/r/big" ? std::optional<std::string>("系统保护路径，无法删除") : std::nullopt;
    };
    std::vector<std::string> judged;
    services.judgePlace = [&](const std::string& path) {
        judged.push_back(path);
        // Only note.txt gets a refusal naming a place; any other path gets an empty verdict.
        return path == "/r/note.txt" ? PlaceVerdict{std::string("refused there"), "/etc/note.txt"} : PlaceVerdict{};
    };
    AppState state(std::move(services));
    ASSERT_TRUE(scanToEnd(state, "/r"));
    EXPECT_EQ(state.protection(state.rootNode()).reason, std::optional<std::string>("不能删除正在分析的根目录"));
    EXPECT_EQ(state.protectionReason(child(state.rootNode(), "big")),
              std::optional<std::string>("系统保护路径，无法删除"));
    const PlaceVerdict note = state.protection(child(state.rootNode(), "note.txt"));
    EXPECT_EQ(note.reason, std::optional<std::string>("refused there"));
    EXPECT_EQ(note.place, "/etc/note.txt");
    // judgePlace runs only for note.txt, because the root is refused by identity and big by its
    // path.
    EXPECT_EQ(judged, std::vector<std::string>{"/r/note.txt"});
}

TEST_F(AppStateScan, ClearingForgetsTheResultsButNotARunningScan) {
    FakeScanner scanner;
    scanner.result = makeTree("/a");
    AppState state(scanner.services());

    state.setSection(AppSection::settings);
    // Nothing is loaded yet, so clearing only switches the page.
    state.clearScanResults(); // nothing loaded: only the page changes
    EXPECT_EQ(state.section(), AppSection::analysis);

    const auto earlier = makeTree("/a");
    state.setRootNode(earlier);
    state.setCurrentNode(earlier);
    state.setSelectedNode(earlier->children.front());
    scanner.result = makeTree("/b");
    state.performScan("/b");
    // Captured to show that clearing neither cancels nor replaces the running scan's token.
    const auto token = state.scanCancellation();
    state.setSection(AppSection::settings);

    state.clearScanResults();
    EXPECT_EQ(state.rootNode(), nullptr);
    EXPECT_EQ(state.currentNode(), nullptr);
    EXPECT_EQ(state.selectedNode(), nullptr);
    EXPECT_EQ(state.scanRootURL(), std::nullopt);
    EXPECT_EQ(state.section(), AppSection::analysis);
    EXPECT_TRUE(state.isScanning());
    EXPECT_EQ(state.scanCancellation(), token);
    EXPECT_FALSE(token->isCancelled());
    EXPECT_EQ(state.scanGeneration(), 1);

    scanner.gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    EXPECT_EQ(state.rootNode(), scanner.result) << "the running scan still publishes its tree";
    EXPECT_EQ(state.currentNode(), scanner.result);
}

// A scan asked for while a deletion runs is published as running at once but walks only after the
// deletion has ended, however the deletion ends; a second request meanwhile changes nothing.
TEST_F(AppStateScan, ScanAskedForDuringADeletionWalksAfterIt) {
    // The deletion succeeds, reports failure (not ok, with "busy"), or throws.
    enum class Outcome { succeeds, fails, throws };
    for (const Outcome outcome : {Outcome::succeeds, Outcome::fails, Outcome::throws}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        FakeScanner scanner;
        scanner.result = makeTree("/r");
        scanner.gate.open();
        test::Gate deleting;
        AppServices services = scanner.services();
        // Blocks on the deleting gate, so the deletion is still running when the scans are
        // requested.
        services.deleteItems = [&](const std::vector<DeletionRequest>& requests, DeletionMode,
                                   const std::optional<std::string>&, bool) {
            deleting.wait();
            if (outcome == Outcome::throws) {
                throw std::runtime_error("service failed");
            }
            // One outcome, for the first request, marked successful only in the succeeds case.
            return std::vector<DeletionOutcome>{
                {requests.front().url, outcome == Outcome::succeeds, std::nullopt, "busy"}};
        };
        AppState state(services);
        const auto shown = makeTree("/r");
        state.setRootNode(shown);
        state.setCurrentNode(shown);
        // The second argument is true, so this is a permanent deletion; it starts the deletion the
        // scan must wait for.
        state.trashNode(child(shown, "note.txt"), true);
        ASSERT_TRUE(state.isDeleting());

        state.performScan("/r");
        EXPECT_TRUE(state.isScanning());
        EXPECT_TRUE(state.scanWaitsForDeletion());
        EXPECT_EQ(state.scanRootURL(), std::optional<std::string>("/r"));
        state.performScan("/other");
        EXPECT_EQ(state.scanRootURL(), std::optional<std::string>("/r"));
        EXPECT_EQ(state.scanGeneration(), 1);
        // A quarter second with no walk shows that the scan really waits while the deletion is
        // held.
        test::spin(std::chrono::milliseconds(250));
        EXPECT_EQ(scanner.calls, 0);

        deleting.open();
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
        EXPECT_EQ(scanner.calls, 1);
        EXPECT_EQ(scanner.lastRoot, "/r");
        EXPECT_FALSE(state.scanWaitsForDeletion());
        EXPECT_EQ(state.rootNode(), scanner.result);
        // An alert is left after a failed or throwing deletion, but not after a successful one.
        EXPECT_EQ(state.alertMessage().has_value(), outcome != Outcome::succeeds);
    }
}

} // namespace
} // namespace qnt
