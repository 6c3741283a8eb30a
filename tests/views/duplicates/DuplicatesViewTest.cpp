#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "../../app/AppTestSupport.h"
#include "ModelCheck.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using Content = DuplicatesView::Content;
namespace fs = std::filesystem;

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

void setModified(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder with two sets of copies: A twice (1.6 MB each), B three times (1.2 MB each), and a
// file of A's size and first 64 KiB that differs at its end. The oldest copy of A is in backup,
// the oldest of B in z.
struct CopiesFolder {
    explicit CopiesFolder(const std::string& folder) : root(folder) {
        std::string a(1'600'000, 'a');
        test::writeFile(a1, a);
        test::writeFile(a2, a);
        a.back() = 'z';
        test::writeFile(unique, a);
        const std::string b(1'200'000, 'b');
        for (const auto& path : {b1, b2, b3}) {
            test::writeFile(path, b);
        }
        setModified(a1, 1'600'000'000);
        setModified(a2, 1'500'000'000);
        setModified(unique, 1'400'000'000);
        setModified(b1, 1'500'000'000);
        setModified(b2, 1'550'000'000);
        setModified(b3, 1'400'000'000);
    }
    std::string root;
    std::string a1 = root + "/photos/a.jpg";
    std::string a2 = root + "/backup/a.jpg";
    std::string unique = root + "/photos/almost-a.jpg";
    std::string b1 = root + "/x/b.bin";
    std::string b2 = root + "/y/b.bin";
    std::string b3 = root + "/z/b.bin";
};

std::int64_t allocated(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

// Texts are checked in the source language; every test starts from the default settings and
// keeps its Trash in its own folder.
class DuplicatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::standard().remove("enablePermanentDelete");
        fs::create_directories(dataHome);
    }
    void TearDown() override {
        L10n::setOverrideCode(std::nullopt);
        UserDefaults::standard().remove("enablePermanentDelete");
    }

    // Scans the folder into the state, as the analysis page would.
    void scan(const std::string& folder) {
        state.performScan(folder);
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
        ASSERT_TRUE(state.rootNode());
    }

    // Shows the page at the window's size and records the minimum every search asks for.
    void showPage() {
        page.resize(1120, 780);
        page.show();
        page.setFinder([this](const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& cancellation,
                              const DuplicateFinder::ProgressCallback& progress, DuplicateFinder::TreeGuard* guard) {
            {
                std::lock_guard lock(m_mutex);
                m_minimums.push_back(minSize);
            }
            return DuplicateFinder::find(root, minSize, cancellation, progress, guard);
        });
    }

    std::vector<std::int64_t> minimums() {
        std::lock_guard lock(m_mutex);
        return m_minimums;
    }

    // The list's rows: the groups found and the ticks.
    DuplicateGroupsModel& model() const { return *part<DuplicateGroupsModel>(page, "model"); }

    // What the content area shows: the area named after it that is on screen.
    Content shownContent() const {
        const std::pair<const char*, Content> areas[] = {
            {"noTreeContent", Content::noTree}, {"searchingContent", Content::searching},
            {"introContent", Content::intro},   {"nothingFoundContent", Content::nothingFound},
            {"groupsContent", Content::groups},
        };
        for (const auto& [name, content] : areas) {
            if (const QWidget* area = findPart(page, name); area != nullptr && area->isVisibleTo(&page)) {
                return content;
            }
        }
        ADD_FAILURE() << "no content area is shown";
        return Content::noTree;
    }

    // A search runs while the header offers to cancel it.
    bool searching() const { return part<StyledButton>(page, "cancelButton")->isVisibleTo(&page); }

    // The values of the intro's chips, in their order.
    QStringList chipValues() const {
        QStringList values;
        for (const QLabel* label : page.findChildren<QLabel*>("chipValue")) {
            if (label->isVisibleTo(&page)) {
                values << label->text();
            }
        }
        return values;
    }

    QString textOf(const char* label) const { return part<QLabel>(page, label)->text(); }

    void pickSize(int segment) {
        auto* picker = part<SegmentedControl>(page, "sizePicker");
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(segment).center().toPoint());
    }

    void searchAndWait() {
        auto* start = findPart<StyledButton>(page, "introStartButton");
        ASSERT_NE(start, nullptr);
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !searching(); }));
    }

    // Clicks the tick box of a file of a group's card, as a user would.
    void clickTick(int row, std::size_t file) {
        auto* list = findPart<QListView>(page, "listView");
        ASSERT_NE(list, nullptr);
        const QModelIndex index = model().index(row);
        list->scrollTo(index);
        ASSERT_TRUE(test::waitUntil([&] { return list->visualRect(index).isValid(); }));
        auto* delegate = qobject_cast<DuplicateGroupCard*>(list->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const QRectF card = DuplicateGroupCard::cardRect(list->visualRect(index), row, model().rowCount());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, delegate->tickRect(card, file).center().toPoint());
    }

    // Confirms the move-to-Trash alert and waits for the deletion to end.
    void trashTicked() {
        auto* trash = findPart<StyledButton>(page, "trashButton");
        ASSERT_NE(trash, nullptr);
        ASSERT_TRUE(trash->isEnabled());
        QTest::mouseClick(trash, Qt::LeftButton);
        auto* alert = findPart<QMessageBox>(page, "trashAlert");
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* b : alert->buttons()) {
            if (alert->buttonRole(b) == QMessageBox::DestructiveRole) {
                b->click();
            }
        }
        ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));
        test::spin(std::chrono::milliseconds(20));
    }

    std::vector<std::string> groupPaths(std::size_t row) const {
        const ListedDuplicateGroup* group = model().groupAt(static_cast<int>(row));
        return group != nullptr ? group->paths : std::vector<std::string>{};
    }

    // Before the page: it words its texts when it is made.
    bool m_pinned = (L10n::setOverrideCode("zh-Hans"), true);
    test::TempDir dir{"qnt-duplicates-"};
    std::string dataHome = dir / "data";
    test::ScopedEnvironment trashHome{"XDG_DATA_HOME", dataHome};
    AppState state;
    DuplicatesView page{state};

private:
    std::mutex m_mutex;
    std::vector<std::int64_t> m_minimums;
};

TEST_F(DuplicatesTest, WithoutATreeItOffersAScan) {
    page.resize(1120, 780);
    maybeSaveRender(page, "duplicates-no-tree");
    EXPECT_EQ(shownContent(), Content::noTree);
    auto* scanHome = findPart<StyledButton>(page, "scanHomeButton");
    ASSERT_NE(scanHome, nullptr);
    ASSERT_NE(findPart(page, "chooseFolderButton"), nullptr);
    EXPECT_EQ(scanHome->text(), q("扫描个人文件夹"));
    auto* start = part<StyledButton>(page, "startButton");
    ASSERT_TRUE(start->isVisibleTo(&page));
    EXPECT_EQ(start->text(), q("开始查找"));
    start->click();
    EXPECT_EQ(shownContent(), Content::noTree) << "no tree, no search";
    EXPECT_FALSE(searching());
}

// The whole road on a real folder: the chosen minimum reaches the finder in decimal bytes, the
// oldest copy of each group stays unticked, one copy of each group goes to the Trash, then every
// ticked copy.
TEST_F(DuplicatesTest, FindsTwoGroupsAndTrashesTheirCopies) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    ASSERT_EQ(shownContent(), Content::intro);
    EXPECT_EQ(chipValues(),
              (QStringList{q("10 MB"), qs(formattedCount(state.rootNode()->fileCount)), q("确认后才删除")}));
    maybeSaveRender(page, "duplicates-intro");
    pickSize(0);
    EXPECT_EQ(chipValues().front(), q("1 MB"));
    searchAndWait();
    EXPECT_EQ(minimums(), std::vector<std::int64_t>{1'000'000});

    ASSERT_EQ(shownContent(), Content::groups);
    const ModelCheck check(&model());
    ASSERT_EQ(model().rowCount(), 2);
    // Three copies free more than two: B comes first. Each group is oldest first.
    EXPECT_EQ(groupPaths(0), (std::vector<std::string>{copies.b3, copies.b1, copies.b2}));
    EXPECT_EQ(groupPaths(1), (std::vector<std::string>{copies.a2, copies.a1}));
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b1, copies.b2, copies.a1})) << "all but the oldest";
    const std::int64_t bSize = allocated(copies.b1);
    const std::int64_t aSize = allocated(copies.a1);
    EXPECT_EQ(textOf("groupCountLabel"), q("2 组重复"));
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(2 * bSize + aSize)})));
    EXPECT_EQ(textOf("selectedCountLabel"), q("已选 3 个"));
    EXPECT_EQ(textOf("footerSelectionLabel"),
              qs(L10n::format("已选 %@ 个文件 · %@", {"3", formattedBytesShort(2 * bSize + aSize)})));
    EXPECT_EQ(textOf("footerRuleLabel"), q("当前保留规则：保留最早修改"));
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), q("重新查找"));

    // One copy of each group, ticked by hand.
    QTest::mouseClick(part<QToolButton>(page, "selectNoneButton"), Qt::LeftButton);
    EXPECT_FALSE(part<StyledButton>(page, "trashButton")->isEnabled()) << "nothing ticked";
    clickTick(0, 1);
    clickTick(1, 1);
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b1, copies.a1}));
    trashTicked();
    EXPECT_FALSE(fs::exists(copies.b1));
    EXPECT_FALSE(fs::exists(copies.a1));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/b.bin"));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/a.jpg"));
    EXPECT_FALSE(state.alertMessage().has_value());
    ASSERT_EQ(model().rowCount(), 1) << "the group of two is gone";
    EXPECT_EQ(groupPaths(0), (std::vector<std::string>{copies.b3, copies.b2}));
    EXPECT_EQ(model().groupAt(0)->group.wastedBytes(), bSize) << "its bytes to free halved";
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(bSize)})));
    EXPECT_TRUE(model().tickedPaths().empty()) << "the deleted paths are no longer ticked";
    EXPECT_EQ(textOf("selectedCountLabel"), q("已选 0 个"));

    // Every ticked copy: one file of each set stays.
    QTest::mouseClick(part<QToolButton>(page, "selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b2}));
    trashTicked();
    EXPECT_FALSE(fs::exists(copies.b2));
    EXPECT_TRUE(fs::exists(copies.b3));
    EXPECT_TRUE(fs::exists(copies.a2));
    EXPECT_TRUE(fs::exists(copies.unique));
    EXPECT_EQ(shownContent(), Content::nothingFound);
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), q("重新查找"));
}

TEST_F(DuplicatesTest, TrashingEveryTickedCopyLeavesOneOfEach) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    pickSize(0);
    searchAndWait();
    ASSERT_EQ(model().rowCount(), 2);
    trashTicked();
    for (const auto& gone : {copies.a1, copies.b1, copies.b2}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    for (const auto& kept : {copies.a2, copies.b3, copies.unique}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_EQ(shownContent(), Content::nothingFound);
    EXPECT_TRUE(model().tickedPaths().empty());
    const FileNode::Ptr root = state.rootNode();
    EXPECT_FALSE(state.findNode(copies.b1)) << "detached from the tree";
    EXPECT_TRUE(state.findNode(copies.b3));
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
        test::waitUntil([&] { return part<ElidedLabel>(page, "currentPathLabel")->text() == q("/scanned/x/b.bin"); }));
    EXPECT_EQ(textOf("phaseLabel"), q("正在收集候选文件…"));
    EXPECT_EQ(textOf("processedLabel"), q("0 / 0"));
    EXPECT_EQ(textOf("bytesReadLabel"), q("0 B"));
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
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), q("重新查找"));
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
    ASSERT_TRUE(test::waitUntil([&] { return textOf("processedLabel") == q("3 / 4"); }));
    EXPECT_EQ(textOf("phaseLabel"), q("正在比较文件内容…"));
    EXPECT_EQ(textOf("bytesReadLabel"), q("2.5 MB"));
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
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), q("开始查找"));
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

// Groups of a tree built in memory: the rule menu, the two link buttons, the ticks and the
// trash button's tint.
TEST_F(DuplicatesTest, RulesLinksAndTicksDriveTheSummaryAndFooter) {
    auto root = FileNode::makeDirectory(dir.path());
    const auto date = [](std::int64_t s) { return FileNode::TimePoint(std::chrono::seconds(s)); };
    root->append(FileNode::makeFile("a1", 1'500'000, 1'500'000, date(100)));
    root->append(FileNode::makeFile("a2", 1'500'000, 1'500'000, date(300)));
    root->append(FileNode::makeFile("a3", 1'500'000, 1'500'000, date(200)));
    root->append(FileNode::makeFile("b1", 2'000'000, 2'000'000, date(100)));
    root->append(FileNode::makeFile("b2", 2'000'000, 2'000'000, std::nullopt));
    root->finalizeTree();
    state.setRootNode(root);
    const auto node = [&](const char* name) { return state.findNode(dir / name); };
    showPage();
    page.setFinder([&](const FileNode::Ptr&, std::int64_t, const ScanCancellation&,
                       const DuplicateFinder::ProgressCallback&, DuplicateFinder::TreeGuard*) {
        DuplicateGroup a{"a", 1'500'000, {node("a1"), node("a3"), node("a2")}};
        DuplicateGroup b{"b", 2'000'000, {node("b2"), node("b1")}};
        return std::vector<DuplicateGroup>{a, b};
    });
    searchAndWait();
    ASSERT_EQ(shownContent(), Content::groups);
    const ModelCheck check(&model());
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a3", dir / "a2", dir / "b1"}));
    EXPECT_EQ(part<QToolButton>(page, "ruleButton")->text(), q("保留规则：保留最早修改"));
    EXPECT_EQ(part<StyledButton>(page, "trashButton")->buttonStyle().index(), 0u);
    const auto tint = [&] {
        return std::get<PrimaryButtonStyle>(part<StyledButton>(page, "trashButton")->buttonStyle()).tint;
    };
    EXPECT_EQ(tint(), Theme::positive());

    // Menu order and the checkmark on the current rule.
    QMenu* menu = part<QToolButton>(page, "ruleButton")->menu();
    ASSERT_EQ(menu->actions().size(), 4);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{q("保留最早修改"), q("保留最新修改"), q("保留最短路径"), q("手动选择")}));
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());

    menu->actions()[1]->trigger(); // newest: a2 and, undated b2 losing to b1, b1 stay
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a1", dir / "a3", dir / "b2"}));
    EXPECT_EQ(textOf("footerRuleLabel"), q("当前保留规则：保留最新修改"));
    EXPECT_TRUE(menu->actions()[0]->icon().isNull());
    EXPECT_FALSE(menu->actions()[1]->icon().isNull());

    clickTick(0, 0);               // a1 off by hand
    menu->actions()[3]->trigger(); // manual keeps the ticks as they are
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a3", dir / "b2"}));
    QTest::mouseClick(part<QToolButton>(page, "selectAllButton"), Qt::LeftButton); // all but the first of each
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a3", dir / "a2", dir / "b1"}));
    EXPECT_EQ(textOf("selectedCountLabel"), q("已选 3 个"));

    clickTick(1, 0); // b2 as well: group b wholly ticked
    EXPECT_EQ(tint(), Theme::warning());
    EXPECT_EQ(textOf("footerSelectionLabel"),
              qs(L10n::format("已选 %@ 个文件 · %@", {"4", formattedBytesShort(2 * 1'500'000 + 2 * 2'000'000)})));
    clickTick(1, 0);
    EXPECT_EQ(tint(), Theme::positive());

    QTest::mouseClick(part<QToolButton>(page, "selectNoneButton"), Qt::LeftButton);
    EXPECT_TRUE(model().tickedPaths().empty());
    EXPECT_FALSE(part<StyledButton>(page, "trashButton")->isEnabled());
    EXPECT_EQ(part<StyledButton>(page, "permanentButton")->isVisibleTo(&page), false)
        << "permanent deletion is off by default";
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    state.showToast("redraw");
    EXPECT_TRUE(part<StyledButton>(page, "permanentButton")->isVisibleTo(&page));
    EXPECT_FALSE(part<StyledButton>(page, "permanentButton")->isEnabled());
    maybeSaveRender(page, "duplicates-synthetic");
}

TEST_F(DuplicatesTest, PermanentDeletionListsTheTicksAndNeedsTheWord) {
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    pickSize(0);
    searchAndWait();
    ASSERT_NE(part<StyledButton>(page, "permanentButton"), nullptr);
    ASSERT_TRUE(part<StyledButton>(page, "permanentButton")->isVisibleTo(&page));
    QTest::mouseClick(part<StyledButton>(page, "permanentButton"), Qt::LeftButton);
    auto* sheet = findPart<PermanentDeleteSheet>(page, "permanentSheet");
    ASSERT_NE(sheet, nullptr);
    auto* items = sheet->findChild<QListView*>();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->model()->rowCount(), 3);
    EXPECT_FALSE(part<StyledButton>(*sheet, "confirmButton")->isEnabled());
    QTest::keyClicks(part<QLineEdit>(*sheet, "confirmationField"), "DELETE");
    QTest::mouseClick(part<StyledButton>(*sheet, "confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting() && shownContent() == Content::nothingFound; }));
    for (const auto& gone : {copies.a1, copies.b1, copies.b2}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    EXPECT_FALSE(fs::exists(dataHome + "/Trash/files/b.bin")) << "removed, not trashed";
    EXPECT_TRUE(fs::exists(copies.a2));
    EXPECT_TRUE(fs::exists(copies.b3));
}

// Copies reached through a link in the scanned folder's path and copies with names that are not
// plain text go to the Trash under their exact names; the link itself stays.
TEST_F(DuplicatesTest, LinkedFolderAndOddNamesAreTrashedExactly) {
    const std::string real = dir / "real/photos";
    const std::string odd = "caf\xE9\xFF.bin";
    const std::string newline = "line\nbreak.bin";
    const std::string bytes(1'300'000, 'o');
    test::writeFile(real + "/one/" + odd, bytes);
    test::writeFile(real + "/two/" + newline, bytes);
    test::writeFile(real + "/three/keep.bin", bytes);
    setModified(real + "/three/keep.bin", 1'000'000'000);
    const std::string link = dir / "link";
    fs::create_directory_symlink(dir / "real", link);
    scan(link + "/photos");
    showPage();
    pickSize(0);
    searchAndWait();
    ASSERT_EQ(model().rowCount(), 1);
    ASSERT_EQ(model().tickedPaths().size(), 2u);
    for (const auto& path : groupPaths(0)) {
        EXPECT_TRUE(path.starts_with(link + "/photos/")) << "the paths the scan saw";
    }
    maybeSaveRender(page, "duplicates-odd-names");
    trashTicked();
    EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    EXPECT_FALSE(fs::exists(real + "/one/" + odd));
    EXPECT_FALSE(fs::exists(real + "/two/" + newline));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/" + odd));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/" + newline));
    // The Trash remembers where the copy really lay, so that putting it back needs no link.
    std::ifstream info(dataHome + "/Trash/info/" + odd + ".trashinfo", std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(info)), {});
    const auto at = record.find("\nPath=") + 6;
    const QByteArray original = QByteArray::fromStdString(record.substr(at, record.find('\n', at) - at));
    EXPECT_EQ(QByteArray::fromPercentEncoding(original).toStdString(), real + "/one/" + odd);
    EXPECT_TRUE(fs::exists(real + "/three/keep.bin"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(shownContent(), Content::nothingFound);
}

// A card's folder line: the parent folder as the scan saw it, "/" for a file at the top of the
// disk, and "—" once the deletion has detached the file.
TEST(DuplicateGroupCardTest, FolderLineNamesTheParentOrADash) {
    auto top = FileNode::makeDirectory("/");
    auto photos = FileNode::makeDirectory("photos");
    auto inPhotos = FileNode::makeFile("a.jpg", 1, 1, std::nullopt);
    auto atTop = FileNode::makeFile("b.jpg", 1, 1, std::nullopt);
    top->append(photos);
    photos->append(inPhotos);
    top->append(atTop);
    top->finalizeTree();
    EXPECT_EQ(DuplicateGroupCard::folderLine(*inPhotos, inPhotos->path()), q("/photos"));
    EXPECT_EQ(DuplicateGroupCard::folderLine(*atTop, atTop->path()), q("/"));
    const std::string before = inPhotos->path();
    inPhotos->removeFromParentAdjustingAncestors();
    EXPECT_EQ(DuplicateGroupCard::folderLine(*inPhotos, before), q("—"));
}

// A development aid: with QNT_SAVE_RENDERS naming a folder, saves the window on the duplicates
// page with the results of a folder of copies, in Simplified Chinese and English.
TEST(DuplicatesRenders, SavesThePageWithResults) {
    const QByteArray out = qgetenv("QNT_SAVE_RENDERS");
    if (out.isEmpty()) {
        GTEST_SKIP() << "QNT_SAVE_RENDERS not set";
    }
    test::TempDir dir("qnt-duplicates-render-");
    const std::string root = dir / "Fotos";
    const std::string photo(2'400'000, 'p');
    const std::string video(48'000'000, 'v');
    const std::string archive(12'500'000, 'z');
    for (const char* path : {"/Camera/IMG_2041.jpg", "/Backup 2023/IMG_2041.jpg", "/导出/IMG_2041 副本.jpg"}) {
        test::writeFile(root + path, photo);
    }
    for (const char* path : {"/Videos/holiday.mov", "/Downloads/holiday (1).mov"}) {
        test::writeFile(root + path, video);
    }
    for (const char* path : {"/Downloads/project.zip", "/Archive/2022/project.zip", "/Desktop/project-final.zip"}) {
        test::writeFile(root + path, archive);
    }
    std::int64_t second = 1'690'000'000;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            setModified(entry.path().string(), second += 86'400 * 40);
        }
    }
    for (const char* code : {"zh-Hans", "en"}) {
        L10n::setOverrideCode(code);
        AppState state;
        RootView window(state);
        window.resize(1340, 840);
        window.show();
        state.performScan(root);
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
        state.setSection(AppState::Section::duplicates);
        QTest::qWait(50); // the page of the section left goes away
        auto* page = window.findChild<DuplicatesView*>();
        ASSERT_NE(page, nullptr);
        page->setMinSizeMB(1);
        page->startScan();
        auto* cancel = part<StyledButton>(*page, "cancelButton");
        ASSERT_TRUE(test::waitUntil([&] { return !cancel->isVisibleTo(page); }));
        QTest::qWait(3000); // the scan's notice goes away
        maybeSaveRender(window, (std::string("duplicates-") + code).c_str());
    }
    L10n::setOverrideCode(std::nullopt);
}

} // namespace
} // namespace qnt
