/*
 * Tests the large-files page against a temporary folder of small files that the fixture's scan
 * treats as a million times larger. SetUp writes the fixture files with fixed modification times
 * and builds an AppState whose services are replaced: the scan walks only that folder and scales
 * its sizes, deletion goes to a test Trash or reports chosen failures, and application discovery
 * returns a list the test sets. Each test calls scan() first, then page(), which shows the view
 * and waits for its first collection. Helpers read rows through the view's model and click parts
 * of a row where the row delegate lays them out.
 */
#include "views/largeFiles/LargeFilesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/IconButton.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/largeFiles/LargeFileInfoPopover.h"
#include "views/largeFiles/LargeFilesModel.h"
#include "views/shell/RootView.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"

#include "../language/TextFitCheck.h"
#include "FakeServices.h"
#include "LanguageAtSize.h"
#include "LockedFolders.h"
#include "PaintedText.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qnt {
namespace {

// The view's list model, found as its part named "model"; every row helper below reads names,
// entries and ticks through it.
LargeFilesModel& model(const LargeFilesView& view) {
    return *part<LargeFilesModel>(view, "model");
}

// A collection runs while the summary shows its spinner; without a tree nothing is collected.
bool loading(const LargeFilesView& view) {
    // An absent spinner counts the same as a hidden one. isVisibleTo answers relative to the view,
    // so the check does not depend on whether the view's own window is shown.
    const QWidget* spinner = findPart(view, "spinner");
    return spinner != nullptr && spinner->isVisibleTo(&view);
}

// The scanned folder, in bytes written; the scan counts every byte as a million, so that these
// small files stand for large ones (100 bytes read as 100 MB).
//   exact.bin 100 · decimal.bin 101 · under.bin 99 · huge.iso 1000 · undated.iso 500 (no date)
//   Movies/ holiday.MOV 400 · clip2.mov 300 · clip10.mov 300
//   Tool.app/Contents/MacOS/Tool 150
//   Big folder/ part1..part3 60 each (180 in all: the folder reaches the threshold, no file does)
struct FixtureFile {
    // Relative path under the scanned folder; intermediate folders are created with the file.
    const char* path;
    // Bytes written; after scaling, 100 here reads as 100,000,000 bytes.
    int bytes;
    int day; // modification day after 2024-01-01
};
// clip2.mov and clip10.mov share a size and a day, so only their names set their order: name
// sorting puts clip2 before clip10. undated.iso gets a date on disk, but the scan drops it, so it
// always sorts last by date.
const FixtureFile kFixture[] = {
    {"exact.bin", 100, 1},        {"decimal.bin", 101, 2},       {"under.bin", 99, 3},
    {"huge.iso", 1000, 4},        {"undated.iso", 500, 5},       {"Movies/holiday.MOV", 400, 6},
    {"Movies/clip2.mov", 300, 7}, {"Movies/clip10.mov", 300, 7}, {"Tool.app/Contents/MacOS/Tool", 150, 8},
    {"Big folder/part1", 60, 9},  {"Big folder/part2", 60, 9},   {"Big folder/part3", 60, 9},
};

// Each test gets a fresh temporary folder, Trash path, fake-service switches and AppState; the
// fake services capture this, so they read the fields at call time.
class LargeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every expected label below is the Simplified Chinese text, so the language is pinned
        // before any view is built.
        L10n::setOverrideCode("zh-Hans");
        // The permanent-delete setting may be left over from another run; removing it makes every
        // test start from the default.
        UserDefaults::standard().remove("enablePermanentDelete");
        for (const auto& f : kFixture) {
            const std::string path = scanned + "/" + f.path;
            test::writeFile(path, std::string(static_cast<std::size_t>(f.bytes), 'x'));
            // Each fixture day adds 86,400 seconds to the same base, so day 7 lies one day after
            // day 6 and files with equal days have equal times.
            const timespec when{1'704'110'400 + f.day * 86'400, 0};
            // utimensat takes access time first and modification time second; both are set to the
            // same instant.
            const timespec times[2] = {when, when};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        // Built after the files are written and after the member paths are set, because services()
        // captures this and reads scanned and trash.
        state = std::make_unique<AppState>(services());
    }
    void TearDown() override {
        L10n::setOverrideCode(std::nullopt);
        UserDefaults::standard().remove("enablePermanentDelete");
    }

    // Starts from the live services and replaces only scanning, deletion and application
    // discovery, so anything else an AppState needs still works.
    AppServices services() {
        AppServices s = AppServices::live();
        // Every requested root is recorded, including ones the fake refuses, so a test can check
        // what a button asked to scan.
        s.scanTree = [this](const std::string& root, std::int64_t, const ScanCancellation& cancel,
                            const DiskScanner::ProgressCallback& progress) -> FileNode::Ptr {
            {
                // The scan may run away from the test thread; the mutex keeps this push and the
                // test's later read apart.
                std::lock_guard lock(mutex);
                scannedRoots.push_back(root);
            }
            // Only the fixture folder is walked; any other root yields no tree, which AppState
            // then sees as a scan without a result.
            if (root != scanned) {
                return nullptr; // never walk the real home folder from a test
            }
            FileNode::Ptr tree = DiskScanner::scan(root, 0, cancel, progress);
            // With realSizes set, sizes stay as on disk, for checks that compare promises with du
            // figures.
            if (realSizes) {
                return tree;
            }
            test::forEachFile(*tree, [](FileNode& file) {
                // Scaling example: decimal.bin has 101 logical bytes, so its size becomes
                // 101,000,000, which reaches a 100 MB threshold only when a megabyte is 1,000,000
                // bytes.
                file.size = file.logicalSize * 1'000'000;
                // Dropping the date here, after the scan, gives one file without a modification
                // time for the date sort to place.
                if (file.name == "undated.iso") {
                    file.modifiedAt.reset();
                }
            });
            // Finalized again after the sizes change, so the tree the page collects from is
            // finalized over the scaled sizes.
            tree->finalizeTree();
            return tree;
        };
        s.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                               const std::optional<std::string>& terminate, bool allowAdmin) {
            // The unprivileged path runs the real deletion as another user, so a locked folder
            // makes the move genuinely fail.
            if (unprivileged) {
                return test::unprivilegedDeletion()(requests, mode, terminate, allowAdmin);
            }
            std::vector<DeletionOutcome> outcomes;
            // Points the deletion at the fixture's Trash; trash is read on each call, so a test
            // that changes it redirects every later deletion.
            DeletionEnvironment environment;
            environment.trashRoot = trash;
            // Requests go one at a time so that a URL listed in failing gets a failed outcome with
            // a message, and the disk is untouched for it, while the others still go through the
            // real deletion.
            for (const auto& request : requests) {
                if (failing.contains(request.url)) {
                    outcomes.push_back({request.url, false, std::nullopt, std::string("无法移到废纸篓")});
                } else {
                    auto one = DeletionService::deleteItems({request}, mode, terminate, allowAdmin, environment);
                    outcomes.insert(outcomes.end(), one.begin(), one.end());
                }
            }
            return outcomes;
        };
        // Returns the apps member as it is when discovery runs; a test that fills it must build a
        // new state and scan again to be seen.
        s.discoverApps = [this] { return apps; };
        return s;
    }

    void scan() {
        // performScan starts the scan; the wait polls for up to 10 seconds until it is over, then
        // the page's section is chosen.
        state->performScan(scanned);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isScanning(); }, 10000));
        ASSERT_TRUE(state->rootNode());
        state->setSection(AppState::Section::largeFiles);
    }

    // A page of the window's size, shown, with its first collection in.
    std::unique_ptr<LargeFilesView> page() {
        // The view reads the state directly, so it must be destroyed before the state is replaced.
        auto view = std::make_unique<LargeFilesView>(*state);
        view->resize(1100, 760);
        view->show();
        // EXPECT rather than ASSERT: a collection that never ends is reported, and the view is
        // still returned for the test's own checks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
        return view;
    }

    // Names in model row order, which is the order the list shows them.
    static std::vector<std::string> listed(const LargeFilesView& view) {
        std::vector<std::string> names;
        for (int row = 0; row < model(view).rowCount(); ++row) {
            names.push_back(model(view).entryAt(row).node->name);
        }
        return names;
    }
    // The first row with that name, or -1 with a test failure when none is listed.
    static int rowOf(const LargeFilesView& view, const std::string& name) {
        for (int row = 0; row < model(view).rowCount(); ++row) {
            if (model(view).entryAt(row).node->name == name) {
                return row;
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return -1;
    }
    // Clicks a part of a row as the user would.
    void clickRow(LargeFilesView& view, const std::string& name, QRectF LargeFileRow::Geometry::*part) {
        const int row = rowOf(view, name);
        const QModelIndex index = model(view).index(row);
        auto* list = ::part<QListView>(view, "listView");
        // Scrolled into view first, so the row's visual rectangle lies inside the viewport and the
        // click lands on it.
        list->scrollTo(index);
        const auto& entry = model(view).entryAt(row);
        // Laid out as the row is drawn: a refused file's tag is its refusal.
        const auto g = LargeFileRow::layout(QRectF(list->visualRect(index)).adjusted(0, 0, 0, -1), *entry.node,
                                            LargeFileRow::explain(*state, entry));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, (g.*part).center().toPoint());
    }
    // The first button of the box with that role, or null when the box has none.
    static QAbstractButton* buttonOf(QMessageBox* box, QMessageBox::ButtonRole role) {
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == role) {
                return b;
            }
        }
        return nullptr;
    }

    // Declared before scanned and trash, which are built from it; members initialize in
    // declaration order, so moving this line below them would build them from an unset folder.
    test::TempDir dir{"qnt-large-files-"};
    const std::string scanned = dir / "scanned";
    // Not const: tests that move the Trash into the scanned folder change it, and the fake
    // deletion follows.
    std::string trash = dir / "trash";
    // Sizes as the scan found them, for figures checked against the disk.
    bool realSizes = false;
    // Full paths whose deletion the fake reports as failed, with its Chinese message, without
    // touching the file.
    std::set<std::string> failing;
    // Deletes as an unprivileged user, so that locked folders make deletions really fail.
    bool unprivileged = false;
    std::vector<InstalledApp> apps;
    // Guards scannedRoots, which the scan writes away from the test thread.
    std::mutex mutex;
    std::vector<std::string> scannedRoots;
    std::unique_ptr<AppState> state;
};

// Fixture sizes in scaled bytes give the expected list: huge 1000, undated 500, holiday 400,
// clip10 300, clip2 300, Tool 150, decimal 101, exact 100, while under.bin at 99 and the 60-each
// Big folder parts stay out.
TEST_F(LargeFilesTest, ListsFilesFromTheThresholdInDecimalMegabytes) {
    scan();
    auto view = page();
    // Checks the model's consistency for as long as it lives and stops the test at the first
    // broken rule, so every reset below is checked too.
    QAbstractItemModelTester tester(&model(*view), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // 101 bytes stand for 101,000,000: listed only when 100 MB means 100,000,000 bytes. A file at
    // exactly the threshold and one inside the application bundle are listed; no folder is, not
    // even one whose files together pass the threshold.
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"huge.iso", "undated.iso", "holiday.MOV", "clip10.mov",
                                                       "clip2.mov", "Tool", "decimal.bin", "exact.bin"}));
    auto* thresholdLabel = part<QLabel>(*view, "thresholdLabel");
    EXPECT_EQ(part<QLabel>(*view, "countLabel")->text(), qs("8 个文件"));
    // The total is the sum of the eight listed files: 1000+500+400+300+300+150+101+100 = 2851
    // scaled MB, that is 2,851,000,000 bytes.
    EXPECT_EQ(part<QLabel>(*view, "sizeLabel")->text(), qs(formattedBytesShort(2'851'000'000)));
    EXPECT_EQ(thresholdLabel->text(), qs("超过 100 MB"));
    EXPECT_FALSE(part(*view, "spinner")->isVisible());

    auto* picker = part<SegmentedControl>(*view, "thresholdPicker");
    // The fifth segment is the 1000 MB threshold, as the label checked next shows.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(4).center().toPoint());
    EXPECT_EQ(thresholdLabel->text(), qs("超过 1000 MB")) << "the threshold changes at once";
    EXPECT_TRUE(part(*view, "spinner")->isVisible());
    // Until the new collection is in, the count stays at the eight files from the 100 MB list.
    EXPECT_EQ(model(*view).rowCount(), 8) << "the old list stays with the spinner until the new one is in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"huge.iso"}));
    EXPECT_EQ(thresholdLabel->text(), qs("超过 1000 MB"));
    EXPECT_EQ(part<QLabel>(*view, "countLabel")->text(), qs("1 个文件"));

    // Nothing reaches a threshold above every file: the hint names it in whole megabytes.
    state->setRootNode(FileNode::makeDirectory(scanned)); // a new tree (an empty one) is collected at once
    EXPECT_TRUE(loading(*view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
    const QWidget* hint = findPart(*view, "listHint");
    ASSERT_NE(hint, nullptr);
    // The hint is checked through its accessible name, which carries the threshold in whole
    // megabytes.
    EXPECT_EQ(hint->accessibleName(), qs("没有超过 1000 MB 的文件"));
    EXPECT_FALSE(part(*view, "selectAllButton")->isVisible());
}

// Search trims spaces, ignores case and matches the folder part of a path: "  mOVIES " becomes
// "movies" and matches the three files under Movies/, none of which has that word in its own name.
TEST_F(LargeFilesTest, SearchTrimsIgnoresCaseAndMatchesFolders) {
    scan();
    auto view = page();
    auto* field = part<QLineEdit>(*view, "searchField");
    auto* clear = part<QToolButton>(*view, "clearSearchButton");
    QTest::keyClicks(field, "  mOVIES ");
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"holiday.MOV", "clip10.mov", "clip2.mov"}))
        << "the folder's name in the path";
    EXPECT_TRUE(clear->isVisible());
    // A field of spaces only filters nothing, yet the clear button still shows because the field
    // holds text.
    field->setText("   ");
    EXPECT_EQ(model(*view).rowCount(), 8) << "spaces only list everything";
    EXPECT_TRUE(clear->isVisible()) << "yet there is text to clear";
    clear->click();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
}

// Files deleted from another page (the duplicates page, the inspector) leave the list and its
// totals once that deletion ends; none stays behind as a row without a folder.
TEST_F(LargeFilesTest, TheListFollowsADeletionFromAnotherPage) {
    // Deletion starts from the state, not from this page, so the page learns of it only through
    // the state.
    scan();
    auto view = page();
    const FileNode::Ptr huge = model(*view).entryAt(rowOf(*view, "huge.iso")).node;
    const FileNode::Ptr clip = model(*view).entryAt(rowOf(*view, "clip2.mov")).node;
    state->deleteFileNodes({huge, clip}, false);
    // Both the deletion and the collection it starts must be over before the list is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting() && !loading(*view); }, 10000));
    ASSERT_FALSE(state->alertMessage().has_value()) << *state->alertMessage();
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"undated.iso", "holiday.MOV", "clip10.mov", "Tool",
                                                       "decimal.bin", "exact.bin"}));
    EXPECT_EQ(part<QLabel>(*view, "countLabel")->text(), qs("6 个文件"));
    // Deleting huge.iso (1000) and clip2.mov (300) leaves 2851 − 1300 = 1551 scaled MB.
    EXPECT_EQ(part<QLabel>(*view, "sizeLabel")->text(), qs(formattedBytesShort(2'851'000'000 - 1'300'000'000)));
    // "mov" matches holiday.MOV and clip10.mov, both still in Movies; each row's folder line must
    // still name that folder, not a detached placeholder.
    QTest::keyClicks(part<QLineEdit>(*view, "searchField"), "mov");
    ASSERT_EQ(model(*view).rowCount(), 2);
    for (int row = 0; row < model(*view).rowCount(); ++row) {
        EXPECT_EQ(LargeFileRow::folderLine(model(*view).entryAt(row)), qs(scanned + "/Movies"));
    }
}

TEST_F(LargeFilesTest, OrdersByDateAndByName) {
    scan();
    auto view = page();
    // By date: Tool (day 8), the two clips (day 7), holiday (6), huge (4), decimal (2), exact (1),
    // then undated.iso, which has no date.
    view->setSortMode(LargeFilesView::SortMode::date);
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"Tool", "clip10.mov", "clip2.mov", "holiday.MOV", "huge.iso",
                                                       "decimal.bin", "exact.bin", "undated.iso"}))
        << "later first, equal days largest first, the undated file last";
    view->setSortMode(LargeFilesView::SortMode::name);
    EXPECT_EQ(listed(*view), (std::vector<std::string>{"clip2.mov", "clip10.mov", "decimal.bin", "exact.bin",
                                                       "holiday.MOV", "huge.iso", "Tool", "undated.iso"}));
    // Only the menu action for the current sort is checked.
    for (QAction* action : part<QToolButton>(*view, "sortButton")->menu()->actions()) {
        EXPECT_EQ(action->isChecked(), action->text() == qs("按名称")) << action->text().toStdString();
    }
    EXPECT_FALSE(loading(*view)) << "re-sorting collects nothing";
}

TEST_F(LargeFilesTest, OnlyTheLatestOfTwoQuickThresholdChangesIsShown) {
    scan();
    auto view = page();
    std::vector<std::vector<std::string>> shown;
    // Records the list at every model reset, so a stale collection that arrives later would show
    // up as a second entry.
    QObject::connect(&model(*view), &QAbstractItemModel::modelReset, [&] { shown.push_back(listed(*view)); });
    {
        // Both collections wait for the tree; released together, they may finish in any order.
        std::unique_lock detaching(*state->treeGuard());
        auto* picker = part<SegmentedControl>(*view, "thresholdPicker");
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(0).center().toPoint());
        // Segment 2 is the 300 MB threshold, which admits huge, undated, holiday and the two
        // clips, the list expected below.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(2).center().toPoint());
        QTest::qWait(50);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
    // A further wait gives a late result from the older collection time to arrive, so a stale
    // reset would still be counted.
    QTest::qWait(50);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(),
              (std::vector<std::string>{"huge.iso", "undated.iso", "holiday.MOV", "clip10.mov", "clip2.mov"}));

    // A collection still running when the tree goes away never fills the list afterwards.
    {
        std::unique_lock detaching(*state->treeGuard());
        // The refresh starts a collection that blocks on the guard; the root is cleared while it
        // waits, so its result belongs to a tree that is gone.
        view->refresh();
        state->setRootNode(nullptr);
    }
    // Long enough for the released collection to finish; the list must stay empty and the page
    // show its empty state.
    QTest::qWait(200);
    EXPECT_FALSE(loading(*view));
    EXPECT_EQ(model(*view).rowCount(), 0);
    EXPECT_NE(findPart(*view, "emptyState"), nullptr);
}

TEST_F(LargeFilesTest, BatchMovesTheTickedFilesToTheTrash) {
    scan();
    auto view = page();
    // Ticking clip2.mov (300) and exact.bin (100) gives the 400.0 MB in the selection bar and in
    // the dialog.
    clickRow(*view, "clip2.mov", &LargeFileRow::Geometry::tick);
    clickRow(*view, "exact.bin", &LargeFileRow::Geometry::tick);
    ASSERT_EQ(model(*view).listing().selectedPaths().size(), 2u);
    ASSERT_TRUE(part(*view, "selectionBar")->isVisible());
    EXPECT_EQ(part<QLabel>(*view, "selectionLabel")->text(), qs("已选 2 项 · 400.0 MB"));

    part<StyledButton>(*view, "batchTrashButton")->click();
    auto* dialog = findPart<QMessageBox>(*view, "batchDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->informativeText(), qs("共 2 项 · 400.0 MB，会移到废纸篓，可从废纸篓恢复。"));
    buttonOf(dialog, QMessageBox::DestructiveRole)->click();
    // Both files leave the list (8 to 6) only once the deletion and the collection after it are
    // done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model(*view).rowCount() == 6 && !loading(*view) && !state->isDeleting(); },
                                10000));
    EXPECT_FALSE(std::filesystem::exists(scanned + "/Movies/clip2.mov"));
    EXPECT_FALSE(std::filesystem::exists(scanned + "/exact.bin"));
    // The Trash keeps moved files in its files/ folder under their names.
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/clip2.mov"));
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/exact.bin"));
    // After a batch that fully succeeds, no tick remains and the selection bar hides.
    EXPECT_TRUE(model(*view).listing().selectedPaths().empty());
    EXPECT_FALSE(part(*view, "selectionBar")->isVisible());
    EXPECT_FALSE(state->alertMessage().has_value());
}

// The confirmations promise what the deletion frees: nothing for a file whose blocks a name outside
// the scanned folder keeps; a file whose other name went to the Trash before is freed with it when
// the Trash is emptied. A file in the Trash's own folders, which the deletion refuses, cannot be
// ticked (by hand or Select All), its row says why and its menus offer no deletion. The selection
// bar says what the dialog promises, and emptying the Trash afterwards frees exactly that.
TEST_F(LargeFilesTest, ConfirmationsPromiseWhatTheDeletionFrees) {
    // Real sizes, since this test compares the promised figures with what du reports.
    realSizes = true;
    const std::string share = scanned + "/share";
    // With XDG_DATA_HOME under the scanned folder, the Trash lies inside the scan, so its own
    // files are listed and refused; trash is moved too so the fake deletion uses that same Trash.
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", share);
    trash = share + "/Trash";
    const std::string plain = scanned + "/plain.bin";
    const std::string linked = scanned + "/linked.bin";
    const std::string pair = scanned + "/pair/a.bin";
    const std::string trashed = trash + "/files/old.bin";
    test::writeFile(plain, std::string(2'000'000, 'p'));
    test::writeFile(linked, std::string(3'000'000, 'l'));
    test::makeDirs(dir / "outside");
    // A second name outside the scanned folder keeps linked.bin's blocks, so deleting it from here
    // frees nothing.
    ASSERT_EQ(::link(linked.c_str(), (dir / "outside/linked.bin").c_str()), 0);
    test::writeFile(pair, std::string(1'200'000, 'a'));
    // Both names of the pair lie inside the scan; only one is listed at a time.
    ASSERT_EQ(::link(pair.c_str(), (scanned + "/pair/b.bin").c_str()), 0);
    test::writeFile(trashed, std::string(1'500'000, 'o'));
    // The info folder completes the Trash's layout next to files/.
    test::makeDirs(trash + "/info");
    // Measured before the scan, as du reports the pair's blocks; this is what emptying the Trash
    // must free for the pair.
    const std::int64_t pairBlocks = test::duBytes(pair);
    scan();
    auto view = page();
    // At 1 MB the four files of 1.2 to 3 MB qualify and the fixture's own files, at their real
    // 100-odd bytes, do not; linked.bin, the largest at 3 MB, comes first.
    view->setMinSizeMB(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
    ASSERT_EQ(listed(*view).size(), 4u);
    EXPECT_EQ(listed(*view).front(), "linked.bin");

    // The total, and what the sheet says other names keep.
    const auto sheetTotal = [&](const std::string& name) {
        // Opens the permanent sheet through the row's own action, collects the total line and the
        // kept-data note, then closes the sheet.
        view->rowActions(model(*view).entryAt(rowOf(*view, name)).node).onPermanent();
        QPointer<PermanentDeleteSheet> sheet = findPart<PermanentDeleteSheet>(*view, "permanentSheet");
        QStringList totals;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            if (label->text().startsWith(qs("共 ")) || label->objectName() == "keptNote") {
                totals << label->text();
            }
        }
        sheet->close();
        // The QPointer reads null if the sheet is already gone, and deleting null does nothing, so
        // the next call cannot find this sheet.
        delete sheet;
        return totals;
    };
    // The total promises 0 B for linked.bin, and the note names the blocks the outside name keeps,
    // measured with du.
    EXPECT_EQ(sheetTotal("linked.bin"),
              (QStringList{qs("共 1 项 · 0 B"),
                           qs(L10n::format("其中 %@ 的数据还有其他名称（硬链接）指向，删除后仍留在磁盘上，不会释放。",
                                           {formattedBytesShort(test::duBytes(dir / "outside/linked.bin"))}))}))
        << "the outside name keeps the blocks";
    EXPECT_EQ(
        sheetTotal("plain.bin"),
        QStringList{qs(L10n::format("共 %@ 项 · %@", {Count::plain(1), formattedBytesShort(test::duBytes(plain))}))});

    // The file the deletion refuses.
    const std::string why = L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除");
    // old.bin lies in the Trash's own files/ folder, so the deletion refuses it and the entry
    // carries the reason.
    const int oldRow = rowOf(*view, "old.bin");
    EXPECT_EQ(model(*view).entryAt(oldRow).refusal, why);
    const LargeFileList::Entry& oldEntry = model(*view).entryAt(oldRow);
    EXPECT_EQ(LargeFileRow::explain(*state, oldEntry).tag, why) << "the row says why";
    // The info popover's impact line repeats the refusal, since deleting the file does nothing.
    clickRow(*view, "old.bin", &LargeFileRow::Geometry::info);
    auto* popover = findPart<LargeFileInfoPopover>(*view, "infoPopover");
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->findChild<QLabel*>("impact")->text(), qs(why)) << "what deleting it does: nothing, and why";
    popover->close();
    clickRow(*view, "old.bin", &LargeFileRow::Geometry::tick);
    EXPECT_TRUE(model(*view).listing().selectedPaths().empty()) << "its box cannot be ticked";
    // In both menu variants, with and without permanent deletion offered, the refused file gets
    // the reason instead of any delete item.
    for (const bool permanent : {false, true}) {
        QMenu menu;
        LargeFileRow::fillActionsMenu(menu, permanent, view->rowActions(oldEntry.node));
        QStringList items;
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                items << action->text();
            }
        }
        EXPECT_FALSE(items.contains(qs(L10n::t("移到废纸篓…"))));
        EXPECT_FALSE(items.contains(qs(L10n::t("永久删除…"))));
        EXPECT_TRUE(items.contains(qs(why))) << "the menu says why";
    }
    // Asking for permanent deletion of the refused file shows the reason as the state's alert
    // rather than a confirmation sheet.
    view->rowActions(oldEntry.node).onPermanent();
    EXPECT_EQ(findPart<PermanentDeleteSheet>(*view, "permanentSheet"), nullptr) << "no DELETE asked for it";
    EXPECT_EQ(state->alertMessage(), why);
    // Cleared so the later check for no alert tests only the batch below.
    state->setAlertMessage(std::nullopt);

    // One name of the pair goes to the Trash first; the other then shows the file.
    const std::int64_t before = test::duBytes(dir.path());
    // Which name of the pair the scan meets first follows the folder's order on its file system
    // (a memory file system lists the newest name first).
    const auto names = listed(*view);
    // Trashes whichever name of the pair is listed.
    const int pairRow = rowOf(*view, std::find(names.begin(), names.end(), "a.bin") != names.end() ? "a.bin" : "b.bin");
    view->rowActions(model(*view).entryAt(pairRow).node).onTrash();
    buttonOf(part<QMessageBox>(*view, "trashAlert"), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting() && !loading(*view); }, 10000));
    // After one name goes to the Trash, the other is listed in its place, keeping the count at
    // four.
    ASSERT_EQ(listed(*view).size(), 4u) << "the pair's other name is listed";

    part<QAbstractButton>(*view, "selectAllButton")->click();
    // Select All skips old.bin, leaving plain.bin, linked.bin and the remaining pair name.
    ASSERT_EQ(model(*view).listing().selectedFiles().size(), 3u) << "all but the file the deletion refuses";
    EXPECT_EQ(part<QAbstractButton>(*view, "selectAllButton")->text(), qs(L10n::t("取消全选")));
    // linked.bin adds nothing; the remaining pair name frees pairBlocks because its twin is
    // already in the Trash and both go when it is emptied.
    const std::int64_t freed = test::duBytes(plain) + pairBlocks;
    EXPECT_EQ(part<QLabel>(*view, "selectionLabel")->text(),
              qs(L10n::format("已选 %@ 项 · %@", {"3", formattedBytesShort(freed)})));
    part<StyledButton>(*view, "batchTrashButton")->click();
    auto* dialog = part<QMessageBox>(*view, "batchDialog");
    EXPECT_EQ(dialog->informativeText(),
              qs(L10n::format("共 %@ 项 · %@，会移到废纸篓，可从废纸篓恢复。", {"3", formattedBytesShort(freed)})));
    buttonOf(dialog, QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting() && !loading(*view); }, 10000));
    EXPECT_FALSE(state->alertMessage().has_value()) << "everything promised went: " << *state->alertMessage();
    // The refused file was not moved, even though Select All ran before the batch.
    EXPECT_TRUE(std::filesystem::exists(trashed));
    // Emptying the Trash by hand: each moved name loses its file and its .trashinfo record; remove
    // returns false for names that never went there.
    for (const char* name : {"plain.bin", "linked.bin", "a.bin", "b.bin"}) {
        std::filesystem::remove(trash + "/files/" + name);
        std::filesystem::remove(trash + "/info/" + std::string(name) + ".trashinfo");
    }
    // Example: 2 MB of plain.bin's blocks plus the pair's blocks, and zero for linked.bin, must
    // equal the drop du measures.
    EXPECT_EQ(before - test::duBytes(dir.path()), freed) << "what du says emptying the Trash freed";
}

// A file ticked from an older list that a newer one refuses (the Trash is now the one the scanned
// folder holds, so the file lies in it) loses its tick: the bar counts only what can go, Select
// All ticks every file that can be ticked rather than clearing, and the move takes exactly those.
TEST_F(LargeFilesTest, ATickANewerListRefusesIsDropped) {
    const std::string share = scanned + "/share";
    const std::string parked = share + "/Trash/files/parked.iso";
    // 600 bytes read as 600 MB once scaled; the file sits where the Trash will later be.
    test::writeFile(parked, std::string(600, 'p'));
    test::makeDirs(share + "/Trash/info");
    // An optional, so the variable can be dropped and set again mid-test; the first value puts the
    // Trash elsewhere, so parked.iso starts as an ordinary file.
    std::optional<test::ScopedEnvironment> dataHome;
    dataHome.emplace("XDG_DATA_HOME", dir / "elsewhere");
    scan();
    auto view = page();
    ASSERT_TRUE(model(*view).entryAt(rowOf(*view, "parked.iso")).refusal.empty()) << "not yet in the Trash";
    clickRow(*view, "parked.iso", &LargeFileRow::Geometry::tick);
    clickRow(*view, "huge.iso", &LargeFileRow::Geometry::tick);
    ASSERT_EQ(model(*view).listing().selectedFiles().size(), 2u);

    dataHome.reset();
    // Now the Trash is the one inside the scanned folder, and the next collection finds parked.iso
    // in it.
    dataHome.emplace("XDG_DATA_HOME", share);
    trash = share + "/Trash";
    auto* picker = part<SegmentedControl>(*view, "thresholdPicker");
    // At 500 MB only huge (1000), parked (600) and undated (500) qualify.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(3).center().toPoint()); // 500 MB
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
    ASSERT_EQ(listed(*view), (std::vector<std::string>{"huge.iso", "parked.iso", "undated.iso"}));
    EXPECT_FALSE(model(*view).entryAt(rowOf(*view, "parked.iso")).refusal.empty());
    EXPECT_EQ(model(*view).listing().selectedPaths().size(), 1u) << "the refused file's tick is gone";
    // Only huge.iso's tick survives: one file, 1,000,000,000 bytes.
    EXPECT_EQ(part<QLabel>(*view, "selectionLabel")->text(),
              qs(L10n::format("已选 %@ 项 · %@", {"1", formattedBytesShort(1'000'000'000)})));

    auto* selectAll = part<QAbstractButton>(*view, "selectAllButton");
    EXPECT_EQ(selectAll->text(), qs(L10n::t("全选"))) << "one of the two files that can go is ticked";
    // Select All ticks the files that can go rather than clearing: huge 1000 plus undated 500
    // gives 1,500,000,000 bytes.
    selectAll->click();
    EXPECT_EQ(selectAll->text(), qs(L10n::t("取消全选")));
    EXPECT_EQ(part<QLabel>(*view, "selectionLabel")->text(),
              qs(L10n::format("已选 %@ 项 · %@", {"2", formattedBytesShort(1'500'000'000)})));
    part<StyledButton>(*view, "batchTrashButton")->click();
    buttonOf(part<QMessageBox>(*view, "batchDialog"), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting() && !loading(*view); }, 10000));
    EXPECT_FALSE(state->alertMessage().has_value()) << *state->alertMessage();
    // The refused file stays in the Trash's folder; only the two ticked files move.
    EXPECT_TRUE(std::filesystem::exists(parked));
    for (const char* name : {"huge.iso", "undated.iso"}) {
        EXPECT_FALSE(std::filesystem::exists(scanned + "/" + name)) << name;
        EXPECT_TRUE(std::filesystem::exists(trash + "/files/" + name)) << name;
    }
}

// A file the user may not move (its folder is locked against the user who deletes) stays listed
// and ticked after the batch; the files that went lose their ticks, and the bar counts what is
// ticked and listed.
TEST_F(LargeFilesTest, ABatchKeepsTheFilesThatCouldNotGoListedAndTicked) {
    if (!test::canLockFolders()) {
        // Locking a folder against the deleting user needs another user to hand the folder to,
        // which needs root.
        GTEST_SKIP() << "needs root to hand the folder to another user";
    }
    // The Trash lies outside the scanned folder, so moving exact.bin and huge.iso succeeds while
    // the locked Movies folder does not.
    const test::ScopedEnvironment trashHome("XDG_DATA_HOME", dir / "data");
    test::makeDirs(dir / "data");
    unprivileged = true;
    scan();
    auto view = page();
    for (const char* name : {"exact.bin", "huge.iso", "clip2.mov", "holiday.MOV"}) {
        clickRow(*view, name, &LargeFileRow::Geometry::tick);
    }
    // Ticks are made before the folder is handed over and locked, so the page lists and ticks all
    // four files first.
    test::handOver(dir.path());
    test::lockFolder(scanned + "/Movies");

    part<StyledButton>(*view, "batchTrashButton")->click();
    buttonOf(part<QMessageBox>(*view, "batchDialog"), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isDeleting() && !loading(*view); }, 10000));
    ASSERT_TRUE(state->alertMessage().has_value());
    // Two of the four ticked files went and two failed; the alert opens with those counts.
    EXPECT_TRUE(state->alertMessage()->starts_with("成功 2 项，失败 2 项。")) << *state->alertMessage();
    EXPECT_FALSE(std::filesystem::exists(scanned + "/exact.bin"));
    EXPECT_FALSE(std::filesystem::exists(scanned + "/huge.iso"));

    EXPECT_EQ(listed(*view), (std::vector<std::string>{"undated.iso", "holiday.MOV", "clip10.mov", "clip2.mov", "Tool",
                                                       "decimal.bin"}));
    std::set<std::string> ticked;
    // Ticks are held as indexes into the listing; each is mapped back to its file's name.
    for (std::uint32_t index : model(*view).listing().selectedFiles()) {
        ticked.insert(model(*view).listing().entry(index).node->name);
    }
    EXPECT_EQ(ticked, (std::set<std::string>{"clip2.mov", "holiday.MOV"}));
    EXPECT_EQ(model(*view).listing().selectedPaths().size(), 2u) << "no tick left over for a deleted file";
    // The two Movies files still ticked: holiday 400 plus clip2 300 gives 700.0 MB.
    EXPECT_EQ(part<QLabel>(*view, "selectionLabel")->text(), qs("已选 2 项 · 700.0 MB"));
}

TEST_F(LargeFilesTest, HiddenTicksAreNeverDeleted) {
    scan();
    auto view = page();
    clickRow(*view, "exact.bin", &LargeFileRow::Geometry::tick);
    clickRow(*view, "huge.iso", &LargeFileRow::Geometry::tick);
    // "movies" hides both ticked files, so the bar counts none of them.
    QTest::keyClicks(part<QLineEdit>(*view, "searchField"), "movies");
    ASSERT_TRUE(part(*view, "selectionBar")->isVisible());
    EXPECT_EQ(part<QLabel>(*view, "selectionLabel")->text(), qs("已选 0 项 · 0 B"));
    // Confirming a batch with nothing visible ticked must delete nothing.
    part<StyledButton>(*view, "batchTrashButton")->click();
    buttonOf(part<QMessageBox>(*view, "batchDialog"), QMessageBox::DestructiveRole)->click();
    QTest::qWait(100);
    // After 100 ms no deletion has started and both hidden files are still on disk.
    EXPECT_FALSE(state->isDeleting()) << "nothing to delete: the state refuses";
    EXPECT_TRUE(std::filesystem::exists(scanned + "/exact.bin"));
    EXPECT_TRUE(std::filesystem::exists(scanned + "/huge.iso"));
    EXPECT_EQ(model(*view).listing().selectedPaths().size(), 2u) << "the ticks stay";
}

TEST_F(LargeFilesTest, SingleTrashKeepsAFailedFileAndTheTicks) {
    scan();
    auto view = page();
    // The fake reports this path as failed without touching it.
    failing.insert(scanned + "/exact.bin");
    clickRow(*view, "exact.bin", &LargeFileRow::Geometry::tick);
    const FileNode::Ptr exact = model(*view).entryAt(rowOf(*view, "exact.bin")).node;
    view->rowActions(exact).onTrash();
    QPointer<QMessageBox> alert = findPart<QMessageBox>(*view, "trashAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible()) << "the file waits for the answer";
    // The alert shows the full path, then the scaled size and a note that the file can be restored
    // from the Trash.
    EXPECT_EQ(alert->informativeText(), qs(scanned) + qs("/exact.bin\n\n100.0 MB · 可以从废纸篓恢复"));
    buttonOf(alert, QMessageBox::DestructiveRole)->click();
    // The QPointer reads null if the alert was deleted, so this holds whether answering closed or
    // destroyed it.
    EXPECT_TRUE(!alert || !alert->isVisible()) << "answered: nothing waits any more";
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->alertMessage().has_value() && !loading(*view); }, 10000));
    EXPECT_TRUE(std::filesystem::exists(scanned + "/exact.bin"));
    EXPECT_NE(rowOf(*view, "exact.bin"), -1) << "a file whose deletion failed stays listed";
    // A failed single deletion keeps the file's tick.
    EXPECT_EQ(model(*view).listing().selectedFiles().size(), 1u);
    state->setAlertMessage(std::nullopt);

    // A deleted file stays listed until the new collection is in, as a file without a folder. The
    // page is looked at just after the deletion's result is applied: a check queued then runs before
    // the new collection, started by that result, can be shown.
    const FileNode::Ptr huge = model(*view).entryAt(rowOf(*view, "huge.iso")).node;
    // What the page shows just after the deletion's result is applied, before the collection that
    // result starts is in.
    struct Seen {
        bool loading = false;
        int row = -1;
        QString folder;
    };
    std::optional<Seen> seen;
    QObject probe;
    // probe is the context object: the connection ends when probe is destroyed at the end of the
    // test.
    QObject::connect(state.get(), &AppState::isDeletingChanged, &probe, [&] {
        if (state->isDeleting()) {
            return;
        }
        // Queued so the check runs after the handlers of the same change have applied the result,
        // yet before the new collection is shown.
        QMetaObject::invokeMethod(
            &probe,
            [&] {
                Seen now{loading(*view), rowOf(*view, "huge.iso"), {}};
                if (now.row >= 0) {
                    now.folder = LargeFileRow::folderLine(model(*view).entryAt(now.row));
                }
                seen = now;
            },
            Qt::QueuedConnection);
    });
    view->rowActions(huge).onTrash();
    buttonOf(part<QMessageBox>(*view, "trashAlert"), QMessageBox::DestructiveRole)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.has_value(); }, 10000));
    // The deleted file's parent pointer has expired, so it has left the tree; its row still shows,
    // with the folder line as "—".
    ASSERT_TRUE(huge->parent.expired());
    EXPECT_TRUE(seen->loading);
    ASSERT_GE(seen->row, 0);
    EXPECT_EQ(seen->folder, qs("—"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loading(*view); }, 10000));
    // Once the new collection is in, huge.iso is gone: 8 − 1 = 7 rows.
    EXPECT_EQ(model(*view).rowCount(), 7);
    // exact.bin's tick from the first half is untouched by this single deletion.
    EXPECT_EQ(model(*view).listing().selectedPaths().size(), 1u) << "a single deletion leaves the ticks alone";
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/huge.iso"));
}

TEST_F(LargeFilesTest, PermanentDeletionNeedsTheSettingAndTheWord) {
    scan();
    auto view = page();
    const FileNode::Ptr clip = model(*view).entryAt(rowOf(*view, "clip10.mov")).node;
    // Lists a menu's items for the row, separators as "—"; permanent says whether permanent
    // deletion is offered and context chooses the right-click menu over the actions menu.
    auto itemTexts = [&](bool permanent, bool context) {
        QMenu menu;
        const auto actions = view->rowActions(clip);
        if (context) {
            LargeFileRow::fillContextMenu(menu, permanent, actions);
        } else {
            LargeFileRow::fillActionsMenu(menu, permanent, actions);
        }
        QStringList texts;
        for (QAction* action : menu.actions()) {
            texts << (action->isSeparator() ? qs("—") : action->text());
        }
        return texts;
    };
    EXPECT_EQ(itemTexts(false, false), (QStringList{qs("在 Finder 中显示"), qs("在空间分析中定位"), qs("复制路径"),
                                                    qs("—"), qs("移到废纸篓…")}));
    EXPECT_EQ(itemTexts(true, false), (QStringList{qs("在 Finder 中显示"), qs("在空间分析中定位"), qs("复制路径"),
                                                   qs("—"), qs("移到废纸篓…"), qs("永久删除…")}));
    // The context menu omits the item that locates the file in the analysis page.
    EXPECT_EQ(itemTexts(true, true),
              (QStringList{qs("在 Finder 中显示"), qs("复制路径"), qs("—"), qs("移到废纸篓…"), qs("永久删除…")}));

    view->rowActions(clip).onPermanent();
    QPointer<PermanentDeleteSheet> sheet = findPart<PermanentDeleteSheet>(*view, "permanentSheet");
    ASSERT_NE(sheet, nullptr);
    const QList<QLabel*> labels = sheet->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == qs(clip->path()); }))
        << "the sheet names the file";
    // The sheet deletes only after the confirmation word is typed; lower case is accepted here.
    QTest::keyClicks(part<QLineEdit>(*sheet, "confirmationField"), "delete");
    part<StyledButton>(*sheet, "confirmButton")->click();
    // Waits for the file to go first, then for the list to drop to 7 rows once the new collection
    // is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !std::filesystem::exists(scanned + "/Movies/clip10.mov"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model(*view).rowCount() == 7 && !loading(*view); }, 10000));
    // Permanent deletion removes the file outright; nothing arrives in the Trash.
    EXPECT_FALSE(std::filesystem::exists(trash + "/files/clip10.mov")) << "removed, not trashed";
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet is gone with its file";
}

TEST_F(LargeFilesTest, RowsNameTheOwningApplication) {
    scan();
    auto view = page();
    const auto& tool = model(*view).entryAt(rowOf(*view, "Tool"));
    // With no application discovered, the row names no owner.
    auto before = LargeFileRow::explain(*state, *tool.node, tool.path);
    EXPECT_FALSE(before.ownerName);
    EXPECT_NE(before.tag, "来自 Tool");

    InstalledApp app;
    app.url = scanned + "/Tool.app";
    app.name = "Tool";
    apps = {app};
    // The view refers to the state, so it is destroyed before the state is replaced.
    view.reset();
    // A new state so that discovery, run from services(), returns the one application just set.
    state = std::make_unique<AppState>(services()); // a state that discovers the one application
    scan();
    view = page();
    // The owner is known only once the applications are loaded; the wait ensures that before the
    // row is explained.
    state->loadApps(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->appsLoaded(); }, 10000));
    const auto& inside = model(*view).entryAt(rowOf(*view, "Tool"));
    const auto owned = LargeFileRow::explain(*state, *inside.node, inside.path);
    ASSERT_EQ(owned.ownerName, std::optional<std::string>("Tool"));
    // A file inside an application bundle is marked for caution and suggests uninstalling through
    // the application cleanup page.
    EXPECT_EQ(owned.safety, SafetyLevel::caution);
    EXPECT_EQ(owned.tag, "来自 Tool");
    EXPECT_EQ(owned.purpose, "这是 Tool 应用包内部的资源/框架文件。直接删除可能破坏应用，建议通过“应用清理”卸载。");

    // Clicking the info area opens the popover with the owner and the impact of deleting an app's
    // internal file.
    clickRow(*view, "Tool", &LargeFileRow::Geometry::info);
    auto* popover = findPart<LargeFileInfoPopover>(*view, "infoPopover");
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    auto* owner = popover->findChild<QLabel*>("owner");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->text(), qs("关联 App：Tool"));
    EXPECT_EQ(popover->findChild<QLabel*>("impact")->text(),
              qs("可能破坏该 App 的启动或功能；建议在应用清理中卸载整个 App，而不是单独删除内部文件。"));
    popover->close();
}

TEST_F(LargeFilesTest, LocatingOpensTheFolderWithTheFileSelected) {
    scan();
    auto view = page();
    // The Movies folder holding clip2.mov; locating must open it with the file selected.
    const FileNode::Ptr clip = model(*view).entryAt(rowOf(*view, "clip2.mov")).node;
    const FileNode::Ptr movies = clip->parent.lock();
    view->rowActions(clip).onLocate();
    EXPECT_EQ(state->section(), AppState::Section::analysis);
    EXPECT_EQ(state->currentNode(), movies);
    EXPECT_EQ(state->selectedNode(), clip);

    state->setSection(AppState::Section::largeFiles);
    // A file made on its own has no parent, so there is no folder to open and the page stays put.
    auto detached = FileNode::makeFile("clip2.mov", 1, 1, std::nullopt);
    view->rowActions(detached).onLocate();
    EXPECT_EQ(state->section(), AppState::Section::largeFiles) << "a file outside the tree has no folder to show";

    // The page's analysis button opens the analysis page at the tree's root, with the root
    // selected.
    part<QToolButton>(*view, "analysisButton")->click();
    EXPECT_EQ(state->section(), AppState::Section::analysis);
    EXPECT_EQ(state->currentNode(), state->rootNode());
    EXPECT_EQ(state->selectedNode(), state->rootNode());
}

// With more rows than the list shows, its scroll bar takes part of its width: the rows' buttons
// still answer where they are drawn, the actions button at the trailing edge included.
TEST_F(LargeFilesTest, ButtonsAnswerWhereTheyAreDrawnBesideAScrollBar) {
    scan();
    auto view = page();
    // At 420 pixels tall the eight rows overflow, so the vertical scroll bar appears and narrows
    // the viewport.
    view->resize(1100, 420);
    auto* list = part<QListView>(*view, "listView");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }, 5000));
    // A short wait lets the list lay out again at its narrower width before painting is recorded.
    QTest::qWait(50);
    auto* rows = qobject_cast<LargeFileRow*>(list->itemDelegate());
    ASSERT_NE(rows, nullptr);
    QSignalSpy menuClicks(rows, &LargeFileRow::menuClicked);
    std::vector<QRectF> buttons;
    // Paints the viewport into a recording device and keeps the boxes of the actions glyph, so the
    // click goes where the button is drawn rather than where a layout might place it.
    painted_text_detail::RecordingDevice device(list->viewport()->size());
    for (const auto& run : painted_text_detail::record(*list->viewport(), device).runs) {
        if (run.text == Symbols::ligature("ellipsis.circle")) {
            buttons.push_back(run.box);
        }
    }
    ASSERT_FALSE(buttons.empty());
    // The menu the click opens waits for a choice; it is closed unchosen.
    QTimer::singleShot(0, [] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
        }
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, buttons.front().center().toPoint());
    ASSERT_EQ(menuClicks.count(), 1);
    // The first drawn actions button belongs to the first row.
    EXPECT_EQ(menuClicks.front().at(0).value<QModelIndex>().row(), 0);
}

TEST_F(LargeFilesTest, WithoutATreeOffersToScan) {
    LargeFilesView view(*state);
    view.show();
    // Without a tree the page shows its empty state and has no list view.
    ASSERT_NE(findPart(view, "emptyState"), nullptr);
    EXPECT_EQ(findPart(view, "listView"), nullptr);
    EXPECT_FALSE(loading(view));
    // With no tree, refreshing collects nothing; the model stays empty.
    part<IconButton>(view, "refreshButton")->click(); // only empties the list
    EXPECT_EQ(model(view).rowCount(), 0);

    part<StyledButton>(view, "scanHomeButton")->click();
    // The home folder scan is refused by the fake, which returns no tree, but the requested root
    // is still recorded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isScanning(); }, 10000));
    {
        // Read under the mutex the scan writes it under.
        std::lock_guard lock(mutex);
        EXPECT_EQ(scannedRoots, std::vector<std::string>{AppState::realHomeDirectory()});
    }
    // A tree that arrives while the page is shown replaces the empty state and is collected.
    state->performScan(scanned);
    // The new tree replaces the empty state and is collected; all eight fixture files are listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->rootNode() && !loading(view); }, 10000));
    ASSERT_NE(findPart(view, "listView"), nullptr);
    EXPECT_EQ(model(view).rowCount(), 8);
}

// A folder line draws CJK text from the monospaced face's fallback, whose line is taller than the
// face's own: the line is as tall as that, so the underscores of "フォルダー名_プロジェクト資料" lie
// inside it and read as underscores, not spaces, at every text size.
TEST_F(LargeFilesTest, AFolderLineHoldsTheUnderscoresBesideJapaneseText) {
    // 300 bytes read as 300 MB, so the file is listed and its folder line shows the Japanese
    // folder name with underscores.
    test::writeFile(scanned + "/フォルダー名_プロジェクト資料/資料_2024_final.bin", std::string(300, 'j'));
    scan();
    // Japanese at the normal and a larger text size; each pass builds a new page under that
    // language and size.
    for (const test::LanguageAtSize size : {test::LanguageAtSize{"ja", 100}, test::LanguageAtSize{"ja", 140}}) {
        SCOPED_TRACE(test::caseName(size));
        const test::InterfaceAt interface(size);
        auto view = page();
        // Lets pending layout and paint events run before the list is checked.
        QCoreApplication::processEvents();
        // textfit::check looks for text in the list that does not fit its space; the empty braces
        // pass no exceptions, and any fault found is described in the failure.
        const auto faults = textfit::check(*part<QListView>(*view, "listView"), {});
        EXPECT_TRUE(faults.empty()) << textfit::describe(faults).toStdString();
    }
}

} // namespace
} // namespace qnt
