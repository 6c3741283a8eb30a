// The duplicates page's states: the scan offer, the intro, the search with its progress and its
// end, and a tree replaced or a page left while a search runs.
#include "views/duplicates/DuplicatesView.h"
#include "views/style/Text.h"

#include "app/AppState.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/shell/RootView.h"

#include "../../app/AppTestSupport.h"
#include "DuplicatesFixture.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::CopiesFolder;
using test::DuplicatesTest;
using test::setModified;
namespace fs = std::filesystem;

TEST_F(DuplicatesTest, WithoutATreeItOffersAScan) {
    page.resize(1120, 780);
    maybeSaveRender(page, "duplicates-no-tree");
    EXPECT_EQ(shownContent(), Content::noTree);
    auto* scanHome = findPart<StyledButton>(page, "scanHomeButton");
    ASSERT_NE(scanHome, nullptr);
    ASSERT_NE(findPart(page, "chooseFolderButton"), nullptr);
    EXPECT_EQ(scanHome->text(), qs("扫描个人文件夹"));
    auto* start = part<StyledButton>(page, "startButton");
    ASSERT_TRUE(start->isVisibleTo(&page));
    EXPECT_EQ(start->text(), qs("开始查找"));
    start->click();
    EXPECT_EQ(shownContent(), Content::noTree) << "no tree, no search";
    EXPECT_FALSE(searching());
}

// The intro counts the files of the tree as it is now: after a deletion from another page, after
// a new scan, and as a lower bound where the scan could not read every folder.
TEST_F(DuplicatesTest, TheIntroCountsTheFilesOfTheTreeShownNow) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    ASSERT_EQ(shownContent(), Content::intro);
    const std::int64_t files = state.rootNode()->fileCount;
    ASSERT_EQ(chipValues().at(1), qs(formattedCount(files)));

    state.deleteFileNodes({state.findNode(copies.unique)}, false);
    ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));
    ASSERT_EQ(state.rootNode()->fileCount, files - 1);
    EXPECT_EQ(chipValues().at(1), qs(formattedCount(files - 1))) << "the tree after the deletion";

    FileNode::Ptr partly = FileNode::makeDirectory("partly");
    partly->fileCount = 7;
    partly->holdsUnreadContent = true;
    state.setRootNode(partly);
    ASSERT_EQ(shownContent(), Content::intro);
    EXPECT_EQ(chipValues().at(1), qs(L10n::format("至少 %@", {formattedCount(7)}))) << "the new tree, read in part";
}

// A search that takes a while: its reports reach the page, and cancelling it ends in the hint,
// whatever the finder still hands back.
TEST_F(DuplicatesTest, ProgressThenCancelEndsInTheHint) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    test::Gate reported;
    test::Gate finish;
    std::atomic<bool> sawCancel{false};
    page.setFinder([&](const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& cancellation,
                       const DuplicateFinder::ProgressCallback& progress, DuplicateFinder::TreeGuard* guard) {
        auto groups = DuplicateFinder::find(root, 1, cancellation, {}, guard);
        DuplicateProgress p;
        p.currentPath = "/scanned/x/b.bin";
        progress(p); // collecting, 0 of 0
        reported.open();
        finish.wait();
        sawCancel = cancellation.isCancelled();
        (void)minSize;
        return groups;
    });
    QTest::mouseClick(part<StyledButton>(page, "introStartButton"), Qt::LeftButton);
    EXPECT_EQ(shownContent(), Content::searching);
    EXPECT_FALSE(part<SegmentedControl>(page, "sizePicker")->isEnabled());
    EXPECT_TRUE(part<StyledButton>(page, "cancelButton")->isVisibleTo(&page));
    EXPECT_FALSE(part<StyledButton>(page, "startButton")->isVisibleTo(&page));
    ASSERT_TRUE(reported.wait());
    ASSERT_TRUE(
        test::waitUntil([&] { return part<ElidedLabel>(page, "currentPathLabel")->text() == qs("/scanned/x/b.bin"); }));
    EXPECT_EQ(textOf("phaseLabel"), qs("正在收集候选文件…"));
    EXPECT_EQ(textOf("processedLabel"), qs("0 / 0"));
    EXPECT_EQ(textOf("bytesReadLabel"), qs("0 B"));
    EXPECT_EQ(part<QProgressBar>(page, "progressBar")->value(), 0);

    QTest::mouseClick(part<QPushButton>(page, "cancelSearchButton"), Qt::LeftButton);
    test::spin(std::chrono::milliseconds(30));
    EXPECT_EQ(shownContent(), Content::searching) << "busy until the finder returns";
    finish.open();
    ASSERT_TRUE(test::waitUntil([&] { return !searching(); }));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(shownContent(), Content::nothingFound);
    EXPECT_TRUE(model().rowCount() == 0);
    EXPECT_TRUE(part<StyledButton>(page, "startButton")->isVisibleTo(&page));
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), qs("重新查找"));
}

TEST_F(DuplicatesTest, LaterPhasesReadAsComparing) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    test::Gate reported;
    test::Gate finish;
    page.setFinder([&](const FileNode::Ptr&, std::int64_t, const ScanCancellation&,
                       const DuplicateFinder::ProgressCallback& progress, DuplicateFinder::TreeGuard*) {
        DuplicateProgress p;
        p.phase = DuplicateProgress::Phase::done;
        p.processed = 3;
        p.total = 4;
        p.bytesRead = 2'500'000;
        progress(p);
        reported.open();
        finish.wait();
        return std::vector<DuplicateGroup>{};
    });
    QTest::mouseClick(part<StyledButton>(page, "introStartButton"), Qt::LeftButton);
    ASSERT_TRUE(reported.wait());
    ASSERT_TRUE(test::waitUntil([&] { return textOf("processedLabel") == qs("3 / 4"); }));
    EXPECT_EQ(textOf("phaseLabel"), qs("正在比较文件内容…"));
    EXPECT_EQ(textOf("bytesReadLabel"), qs("2.5 MB"));
    EXPECT_EQ(part<QProgressBar>(page, "progressBar")->value(), 750);
    maybeSaveRender(page, "duplicates-searching");
    finish.open();
    ASSERT_TRUE(test::waitUntil([&] { return !searching(); }));
    EXPECT_EQ(shownContent(), Content::nothingFound) << "nothing found";
}

// A search of a tree that is replaced while it runs must never show its groups (nodes of the old
// tree) against the new one, nor keep the page busy.
TEST_F(DuplicatesTest, AReplacedTreeNeverShowsTheOldTreesGroups) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    const FileNode::Ptr oldRoot = state.rootNode();
    showPage();
    test::Gate started;
    test::Gate finish;
    std::atomic<bool> sawCancel{false};
    page.setFinder([&](const FileNode::Ptr& root, std::int64_t, const ScanCancellation& cancellation,
                       const DuplicateFinder::ProgressCallback&, DuplicateFinder::TreeGuard* guard) {
        auto groups = DuplicateFinder::find(root, 1, ScanCancellation{}, {}, guard);
        started.open();
        finish.wait();
        sawCancel = cancellation.isCancelled();
        return groups;
    });
    QTest::mouseClick(part<StyledButton>(page, "introStartButton"), Qt::LeftButton);
    ASSERT_TRUE(started.wait());

    const CopiesFolder other(dir / "other");
    scan(other.root);
    ASSERT_NE(state.rootNode(), oldRoot);
    EXPECT_EQ(shownContent(), Content::intro) << "the new tree is offered a search at once";
    EXPECT_TRUE(part<StyledButton>(page, "startButton")->isVisibleTo(&page));
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), qs("开始查找"));
    finish.open();
    test::spin(std::chrono::milliseconds(200));
    EXPECT_TRUE(sawCancel) << "the old search was told to stop";
    EXPECT_EQ(shownContent(), Content::intro);
    EXPECT_TRUE(model().rowCount() == 0);

    // A search of the new tree shows the new tree's groups.
    page.setFinder(DuplicateFinder::find);
    pickSize(0);
    searchAndWait();
    ASSERT_EQ(model().rowCount(), 2);
    for (std::size_t g = 0; g < 2; ++g) {
        for (const auto& path : groupPaths(g)) {
            EXPECT_TRUE(path.starts_with(other.root + "/")) << path;
        }
    }

    // Results shown and their trash alert open, then the tree cleared: the scan offer, nothing
    // left ticked, and no alert about the old tree's copies.
    QTest::mouseClick(part<StyledButton>(page, "trashButton"), Qt::LeftButton);
    QPointer<QMessageBox> alert = findPart<QMessageBox>(page, "trashAlert");
    ASSERT_NE(alert, nullptr);
    state.clearScanResults();
    EXPECT_EQ(shownContent(), Content::noTree);
    EXPECT_TRUE(model().tickedPaths().empty());
    EXPECT_TRUE(!alert || !alert->isVisible());
}

TEST_F(DuplicatesTest, LeavingThePageStopsItsSearch) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    test::Gate started;
    test::Gate finish;
    std::atomic<bool> sawCancel{false};
    auto* leaving = new DuplicatesView(state);
    leaving->setFinder([&](const FileNode::Ptr&, std::int64_t, const ScanCancellation& cancellation,
                           const DuplicateFinder::ProgressCallback&, DuplicateFinder::TreeGuard*) {
        started.open();
        finish.wait();
        sawCancel = cancellation.isCancelled();
        return std::vector<DuplicateGroup>{};
    });
    leaving->startScan();
    ASSERT_TRUE(started.wait());
    delete leaving;
    finish.open();
    ASSERT_TRUE(test::waitUntil([&] { return sawCancel.load(); }));
    test::spin(std::chrono::milliseconds(20)); // the result, posted for a page that is gone, is dropped
}

} // namespace
} // namespace qnt
