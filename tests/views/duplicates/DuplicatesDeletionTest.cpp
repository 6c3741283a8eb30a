// What the duplicates page ticks and deletes: the keep rules, the tick boxes and links, the move to
// the Trash and the permanent deletion, on real folders and on a tree built in memory.
#include "views/duplicates/DuplicatesView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "model/DuplicatePlanCheck.h"
#include "platform/UserDefaults.h"
#include "services/DeletionService.h"
#include "views/controls/StyledButton.h"
#include "views/duplicates/DuplicateGroupCard.h"
#include "views/duplicates/DuplicateGroupsModel.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include "../../app/AppTestSupport.h"
#include "DuplicatesFixture.h"
#include "LockedFolders.h"
#include "ModelCheck.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace qnt {
namespace {

using test::allocated;
using test::CopiesFolder;
using test::DuplicatesTest;
using test::setModified;
namespace fs = std::filesystem;

// The whole road on a real folder: the chosen minimum reaches the finder in decimal bytes, the
// oldest copy of each group stays unticked, one copy of each group goes to the Trash, then every
// ticked copy.
TEST_F(DuplicatesTest, FindsTwoGroupsAndTrashesTheirCopies) {
    const CopiesFolder copies(dir / "scanned");
    scan(copies.root);
    showPage();
    ASSERT_EQ(shownContent(), Content::intro);
    EXPECT_EQ(chipValues(),
              (QStringList{qs("10 MB"), qs(formattedCount(state.rootNode()->fileCount)), qs("确认后才删除")}));
    maybeSaveRender(page, "duplicates-intro");
    pickSize(0);
    EXPECT_EQ(chipValues().front(), qs("1 MB"));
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
    EXPECT_EQ(textOf("groupCountLabel"), qs("2 组重复"));
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(2 * bSize + aSize)})));
    EXPECT_EQ(textOf("selectedCountLabel"), qs("已选 3 个"));
    EXPECT_EQ(textOf("footerSelectionLabel"),
              qs(L10n::format("已选 %@ 个文件 · %@", {"3", formattedBytesShort(2 * bSize + aSize)})));
    EXPECT_EQ(textOf("footerRuleLabel"), qs("当前保留规则：保留最早修改"));
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), qs("重新查找"));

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
    EXPECT_EQ(model().groupAt(0)->group.wastedBytes(), bSize) << "what it wastes halved";
    EXPECT_TRUE(model().tickedPaths().empty()) << "the deleted paths are no longer ticked";
    EXPECT_EQ(textOf("selectedCountLabel"), qs("已选 0 个"));
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(bSize)})))
        << "what deleting the copy the rule does not keep frees, ticked or not";
    EXPECT_EQ(textOf("footerSelectionLabel"), qs(L10n::format("已选 %@ 个文件 · %@", {"0", formattedBytesShort(0)})));

    // Every ticked copy: one file of each set stays.
    QTest::mouseClick(part<QToolButton>(page, "selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b2}));
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(bSize)})));
    trashTicked();
    EXPECT_FALSE(fs::exists(copies.b2));
    EXPECT_TRUE(fs::exists(copies.b3));
    EXPECT_TRUE(fs::exists(copies.a2));
    EXPECT_TRUE(fs::exists(copies.unique));
    EXPECT_EQ(shownContent(), Content::nothingFound);
    EXPECT_EQ(part<StyledButton>(page, "startButton")->text(), qs("重新查找"));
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

// Copies deleted from another page (the large-files page, the inspector) leave their groups at
// once, and the figures with them.
TEST_F(DuplicatesTest, GroupsFollowADeletionFromAnotherPage) {
    const CopiesFolder copies(dir / "scanned");
    showPage();
    pickSize(0);
    searchCopies(copies);
    const std::int64_t bSize = allocated(copies.b1);
    state.deleteFileNodes({state.findNode(copies.b1), state.findNode(copies.a2)}, false);
    ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));
    test::spin(std::chrono::milliseconds(20));
    ASSERT_EQ(model().rowCount(), 1) << "the group of A has one copy left";
    EXPECT_EQ(groupPaths(0), (std::vector<std::string>{copies.b3, copies.b2}));
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b2}));
    EXPECT_EQ(textOf("groupCountLabel"), qs("1 组重复"));
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(bSize)})));
    EXPECT_EQ(textOf("footerSelectionLabel"),
              qs(L10n::format("已选 %@ 个文件 · %@", {"1", formattedBytesShort(bSize)})));
}

// A copy in the Trash's own folders, which the deletion refuses: the keep rule neither ticks it
// nor keeps it in place of a copy outside, no promise counts it, a click on its box does nothing
// and its row says why. Everything promised goes.
TEST_F(DuplicatesTest, ACopyInTheTrashIsNeitherTickedNorPromised) {
    const CopiesFolder copies(dir / "scanned");
    const std::string trashed = dataHome + "/Trash/files/b.bin";
    test::writeFile(trashed, std::string(1'200'000, 'b'));
    setModified(trashed, 1'000'000'000); // the oldest copy of B
    showPage();
    pickSize(0);
    scan(dir.path());
    searchAndWait();
    ASSERT_EQ(model().rowCount(), 2);
    ASSERT_EQ(groupPaths(0), (std::vector<std::string>{trashed, copies.b3, copies.b1, copies.b2}));
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b1, copies.b2, copies.a1})) << "b3 is kept";
    EXPECT_EQ(model().groupAt(0)->refusals.at(0).reason, L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除"))
        << "what its row says";
    const std::int64_t bSize = allocated(copies.b1);
    const std::int64_t aSize = allocated(copies.a1);
    const std::string promised = formattedBytesShort(2 * bSize + aSize);
    EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {promised})));

    clickTick(0, 0);
    EXPECT_EQ(model().tickedPaths(), (PathSet{copies.b1, copies.b2, copies.a1})) << "its box cannot be ticked";
    EXPECT_EQ(textOf("selectedCountLabel"), qs("已选 3 个"));
    EXPECT_EQ(textOf("footerSelectionLabel"), qs(L10n::format("已选 %@ 个文件 · %@", {"3", promised})));
    trashTicked();
    EXPECT_EQ(lastTrashPromise, L10n::format("共 %@ 个文件，%@。可以从废纸篓恢复。", {"3", promised}));
    EXPECT_TRUE(fs::exists(trashed));
    EXPECT_FALSE(state.alertMessage().has_value()) << "nothing refused: " << *state.alertMessage();
}

// The card's figure to free is what deleting every copy but the one left unticked frees, as du
// says once the Trash is emptied: with the badge moved by hand from a copy whose blocks a name
// outside keeps to the other copy, and where a copy lies in a place the deletion refuses, which is
// the copy kept, whatever the rule would have kept.
TEST_F(DuplicatesTest, TheCopyKeptIsTheOneTheCardCounts) {
    struct Case {
        const char* name;
        bool moveBadge;     // tick the rule's copy and untick the other
        bool protectNewest; // the deletion refuses the newest copy
    };
    const Case cases[] = {{"the badge moved onto the copy others keep", true, false},
                          {"a protected copy is kept", false, true}};
    showPage();
    pickSize(0);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir / ("card" + std::to_string(index++));
        const std::string older = folder + "/older.bin"; // with the badge moved: a name outside keeps its blocks
        const std::string newer = folder + "/newer.bin";
        const std::string newest = folder + "/newest.bin";
        const std::string content(2'000'000, 'k');
        test::writeFile(older, content);
        test::writeFile(newer, content);
        test::writeFile(newest, content);
        setModified(older, 1'400'000'000);
        setModified(newer, 1'500'000'000);
        setModified(newest, 1'600'000'000);
        if (c.moveBadge) {
            ASSERT_EQ(::link(older.c_str(), (folder + "-outside.bin").c_str()), 0);
        }
        listJudgement = [c, newest] {
            return DeletionService::PlaceJudgement([c, newest](const std::string& path) {
                return c.protectNewest && path == newest ? PlaceVerdict{"This item is also protected", {}}
                                                         : PlaceVerdict{};
            });
        };
        scan(folder);
        searchAndWait();
        ASSERT_EQ(model().rowCount(), 1);
        const auto figure = [&] {
            return DuplicateGroupCard::headerWords(*model().groupAt(0), model().keepStrategy(), model().tickedPaths())
                .free;
        };
        if (c.moveBadge) {
            ASSERT_EQ(model().tickedPaths(), (PathSet{newer, newest})) << "the oldest is kept";
            EXPECT_EQ(figure(), qs(L10n::format("可释放 %@", {formattedBytesShort(2 * allocated(newer))})));
            clickTick(0, 0); // ticks older
            clickTick(0, 2); // unticks newest: the badge is on it
            ASSERT_EQ(model().tickedPaths(), (PathSet{older, newer}));
        } else {
            ASSERT_EQ(model().tickedPaths(), (PathSet{older, newer})) << "the protected copy is kept";
        }
        EXPECT_EQ(DuplicateKeepRules::keepPath(*model().groupAt(0), model().tickedPaths()), newest);
        const std::int64_t before = test::duBytes(dir.path());
        const QString promised = figure();
        // Deleting older frees nothing where a name outside keeps its blocks.
        const std::int64_t expected = allocated(newer) + (c.moveBadge ? 0 : allocated(older));
        trashTicked();
        std::filesystem::remove_all(dataHome + "/Trash");
        const std::int64_t freed = before - test::duBytes(dir.path());
        EXPECT_EQ(promised, qs(L10n::format("可释放 %@", {formattedBytesShort(freed)}))) << freed;
        EXPECT_EQ(freed, expected);
        EXPECT_TRUE(fs::exists(newest));
    }
}

// Copies that cannot be moved (their folder is locked against the user who deletes) stay listed
// and ticked, and the summary counts what is listed; only the copies that went leave.
TEST_F(DuplicatesTest, CopiesThatCouldNotBeDeletedStayListedAndTicked) {
    if (!test::canLockFolders()) {
        GTEST_SKIP() << "needs root to hand the folder to another user";
    }
    struct Case {
        const char* name;
        std::vector<std::string> locked; // folders of the copies folder
        std::vector<std::vector<std::string CopiesFolder::*>> groups;
        std::vector<std::string CopiesFolder::*> ticked;
        const char* failures; // the alert's first line, "" for none
    };
    const Case cases[] = {
        {"nothing locked", {}, {}, {}, ""},
        {"one copy locked",
         {"y"},
         {{&CopiesFolder::b3, &CopiesFolder::b2}},
         {&CopiesFolder::b2},
         "成功 2 项，失败 1 项。"},
        {"every copy locked",
         {"x", "y", "photos"},
         {{&CopiesFolder::b3, &CopiesFolder::b1, &CopiesFolder::b2}, {&CopiesFolder::a2, &CopiesFolder::a1}},
         {&CopiesFolder::b1, &CopiesFolder::b2, &CopiesFolder::a1},
         "成功 0 项，失败 3 项。"},
    };
    deleteItems = test::unprivilegedDeletion();
    const auto lock = [this](const Case& c, const CopiesFolder& copies) {
        test::handOverFolders(dir.path());
        for (const auto& folder : c.locked) {
            test::lockFolder(copies.root + "/" + folder);
        }
    };
    trashTickedCopiesOfEach(cases, lock, [this](const Case& c, const CopiesFolder& copies) {
        std::vector<std::vector<std::string>> groups;
        std::int64_t wasted = 0;
        for (const auto& group : c.groups) {
            groups.emplace_back();
            for (const auto member : group) {
                groups.back().push_back(copies.*member);
            }
            wasted += allocated(groups.back().front()) * static_cast<std::int64_t>(group.size() - 1);
        }
        PathSet ticked;
        std::int64_t tickedBytes = 0;
        for (const auto member : c.ticked) {
            ticked.insert(copies.*member);
            tickedBytes += allocated(copies.*member);
        }
        for (const auto& path : {copies.a1, copies.b1, copies.b2}) {
            EXPECT_EQ(fs::exists(path), ticked.contains(path)) << path << ": still there exactly when it failed";
        }
        EXPECT_EQ(state.alertMessage().value_or("").substr(0, std::string(c.failures).size()), c.failures);
        std::vector<std::vector<std::string>> shown;
        for (int row = 0; row < model().rowCount(); ++row) {
            shown.push_back(groupPaths(static_cast<std::size_t>(row)));
        }
        EXPECT_EQ(shown, groups);
        EXPECT_EQ(model().tickedPaths(), ticked);
        if (groups.empty()) {
            EXPECT_EQ(shownContent(), Content::nothingFound);
            return;
        }
        ASSERT_EQ(shownContent(), Content::groups);
        EXPECT_EQ(textOf("groupCountLabel"), qs(L10n::format("%@ 组重复", {std::to_string(groups.size())})));
        EXPECT_EQ(textOf("wastedLabel"), qs(L10n::format("可释放 %@", {formattedBytesShort(wasted)})));
        EXPECT_EQ(textOf("selectedCountLabel"), qs(L10n::format("已选 %@ 个", {std::to_string(ticked.size())})));
        EXPECT_EQ(
            textOf("footerSelectionLabel"),
            qs(L10n::format("已选 %@ 个文件 · %@", {std::to_string(ticked.size()), formattedBytesShort(tickedBytes)})));
    });
}

// The disk may change between the search and the deletion. A group whose kept copy is gone,
// changed or replaced by a link, or whose ticked copy changed, is left whole, and the summary
// says why; the other group of the same deletion goes.
TEST_F(DuplicatesTest, AGroupWhoseCopiesChangedSinceTheSearchIsLeftAlone) {
    using Member = std::string CopiesFolder::*;
    const std::string keptGone = DuplicatePlanCheck::refusalText(DuplicatePlanCheck::Refusal::keptCopyGone);
    const std::string keptChanged = DuplicatePlanCheck::refusalText(DuplicatePlanCheck::Refusal::keptCopyChanged);
    const std::string copyChanged = DuplicatePlanCheck::refusalText(DuplicatePlanCheck::Refusal::copyChanged);
    struct Case {
        const char* name;
        std::function<void(const CopiesFolder&)> change;
        std::vector<Member> deleted; // of the ticked copies a1, b1 and b2
        const char* counts;          // the summary's first line
        std::vector<std::string> lines;
        int groupsLeft;
    };
    const Case cases[] = {
        {"the kept copy removed",
         [](const CopiesFolder& c) { fs::remove(c.a2); },
         {&CopiesFolder::b1, &CopiesFolder::b2},
         "成功 2 项，失败 1 项。",
         {"• a.jpg：" + keptGone},
         1},
        {"the kept copy changed",
         [](const CopiesFolder& c) { test::writeFile(c.a2, std::string(1'600'000, 'x')); },
         {&CopiesFolder::b1, &CopiesFolder::b2},
         "成功 2 项，失败 1 项。",
         {"• a.jpg：" + keptChanged},
         1},
        {"the kept copy edited in place, its length and modification time put back",
         [](const CopiesFolder& c) { test::rewriteKeepingLengthAndTime(c.a2, std::string(1'600'000, 'e')); },
         {&CopiesFolder::b1, &CopiesFolder::b2},
         "成功 2 项，失败 1 项。",
         {"• a.jpg：" + keptChanged},
         1},
        {"the kept copy replaced by a link to the ticked one",
         [](const CopiesFolder& c) {
             fs::remove(c.a2);
             fs::create_symlink(c.a1, c.a2);
         },
         {&CopiesFolder::b1, &CopiesFolder::b2},
         "成功 2 项，失败 1 项。",
         {"• a.jpg：" + keptChanged},
         1},
        {"a ticked copy changed",
         [](const CopiesFolder& c) { test::writeFile(c.b1, std::string(1'200'000, 'c')); },
         {&CopiesFolder::a1},
         "成功 1 项，失败 2 项。",
         {"• b.bin：" + copyChanged, "• b.bin：" + copyChanged},
         1},
        {"a ticked copy edited in place, its length and modification time put back",
         [](const CopiesFolder& c) { test::rewriteKeepingLengthAndTime(c.b1, std::string(1'200'000, 'u')); },
         {&CopiesFolder::a1},
         "成功 1 项，失败 2 项。",
         {"• b.bin：" + copyChanged, "• b.bin：" + copyChanged},
         1},
        {"the kept copy of every group removed",
         [](const CopiesFolder& c) {
             fs::remove(c.a2);
             fs::remove(c.b3);
         },
         {},
         "成功 0 项，失败 3 项。",
         {"• b.bin：" + keptGone, "• b.bin：" + keptGone, "• a.jpg：" + keptGone},
         2},
    };
    const auto change = [](const Case& c, const CopiesFolder& copies) { c.change(copies); };
    trashTickedCopiesOfEach(cases, change, [this](const Case& c, const CopiesFolder& copies) {
        for (const Member ticked : {&CopiesFolder::a1, &CopiesFolder::b1, &CopiesFolder::b2}) {
            const bool deleted = std::find(c.deleted.begin(), c.deleted.end(), ticked) != c.deleted.end();
            EXPECT_EQ(fs::exists(copies.*ticked), !deleted) << copies.*ticked;
        }
        std::string summary = std::string(c.counts) + "\n";
        for (const auto& line : c.lines) {
            summary += "\n" + line;
        }
        EXPECT_EQ(state.alertMessage().value_or(""), summary);
        EXPECT_EQ(model().rowCount(), c.groupsLeft) << "a group left alone stays listed";
    });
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
        DuplicateGroup a{"a", 1'500'000, {node("a1"), node("a3"), node("a2")}, {}};
        DuplicateGroup b{"b", 2'000'000, {node("b2"), node("b1")}, {}};
        return std::vector<DuplicateGroup>{a, b};
    });
    searchAndWait();
    ASSERT_EQ(shownContent(), Content::groups);
    const ModelCheck check(&model());
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a3", dir / "a2", dir / "b1"}));
    EXPECT_EQ(part<QToolButton>(page, "ruleButton")->text(), qs("保留规则：保留最早修改"));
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
    EXPECT_EQ(titles, (QStringList{qs("保留最早修改"), qs("保留最新修改"), qs("保留最短路径"), qs("手动选择")}));
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());

    menu->actions()[1]->trigger(); // newest: a2 and, undated b2 losing to b1, b1 stay
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a1", dir / "a3", dir / "b2"}));
    EXPECT_EQ(textOf("footerRuleLabel"), qs("当前保留规则：保留最新修改"));
    EXPECT_TRUE(menu->actions()[0]->icon().isNull());
    EXPECT_FALSE(menu->actions()[1]->icon().isNull());

    clickTick(0, 0);               // a1 off by hand
    menu->actions()[3]->trigger(); // manual keeps the ticks as they are
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a3", dir / "b2"}));
    QTest::mouseClick(part<QToolButton>(page, "selectAllButton"), Qt::LeftButton); // all but the first of each
    EXPECT_EQ(model().tickedPaths(), (PathSet{dir / "a3", dir / "a2", dir / "b1"}));
    EXPECT_EQ(textOf("selectedCountLabel"), qs("已选 3 个"));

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

// With many groups scrolled to the end, a tick or a rule changes only what the rows show: the
// list stays where it is, and the model says that only the ticks changed.
TEST_F(DuplicatesTest, ATickKeepsTheListWhereItIs) {
    constexpr int kGroups = 2'000;
    auto root = FileNode::makeDirectory(dir.path());
    const auto date = [](std::int64_t s) { return FileNode::TimePoint(std::chrono::seconds(s)); };
    for (int i = 0; i < kGroups; ++i) {
        for (int copy = 0; copy < 2; ++copy) {
            root->append(FileNode::makeFile("g" + std::to_string(i) + "-" + std::to_string(copy), 1'500'000, 1'500'000,
                                            date(100 + copy)));
        }
    }
    root->finalizeTree();
    state.setRootNode(root);
    showPage();
    page.setFinder([&](const FileNode::Ptr&, std::int64_t, const ScanCancellation&,
                       const DuplicateFinder::ProgressCallback&, DuplicateFinder::TreeGuard*) {
        std::vector<DuplicateGroup> groups;
        for (int i = 0; i < kGroups; ++i) {
            const std::string name = "g" + std::to_string(i);
            groups.push_back(
                {name, 1'500'000, {state.findNode(dir / (name + "-0")), state.findNode(dir / (name + "-1"))}, {}});
        }
        return groups;
    });
    searchAndWait();
    ASSERT_EQ(model().rowCount(), kGroups);
    auto* list = part<QListView>(page, "listView");
    // As far down as the list goes, once it has laid out every batch.
    ASSERT_TRUE(test::waitUntil([&] {
        list->scrollToBottom();
        return list->verticalScrollBar()->value() > 0 &&
               list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum() &&
               list->visualRect(model().index(kGroups - 1)).isValid();
    }));
    const int bottom = list->verticalScrollBar()->value();
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    clickTick(kGroups - 1, 1);
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(list->verticalScrollBar()->value(), bottom) << "after the tick";
    EXPECT_FALSE(model().tickedPaths().contains(dir / ("g" + std::to_string(kGroups - 1) + "-1")));
    part<QToolButton>(page, "ruleButton")->menu()->actions()[1]->trigger();
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(list->verticalScrollBar()->value(), bottom);
    ASSERT_EQ(changes.size(), 2);
    for (const auto& change : changes) {
        EXPECT_EQ(change.at(2).value<QList<int>>(), QList<int>{DuplicateGroupsModel::TickedRole});
    }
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
    EXPECT_EQ(DuplicateGroupCard::folderLine(*inPhotos, inPhotos->path()), qs("/photos"));
    EXPECT_EQ(DuplicateGroupCard::folderLine(*atTop, atTop->path()), qs("/"));
    const std::string before = inPhotos->path();
    inPhotos->removeFromParentAdjustingAncestors();
    EXPECT_EQ(DuplicateGroupCard::folderLine(*inPhotos, before), qs("—"));
}

} // namespace
} // namespace qnt
