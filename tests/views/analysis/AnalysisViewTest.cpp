/*
 * Drives the analysis page's parts (treemap, children list and model, inspector, header, scan
 * error) the way a user would: it finds them by object name with part(), findPart() and
 * shownPart(), clicks them with QTest and waits on the event loop. Tests either build a FileNode
 * tree by hand or scan files written under a temporary folder. They push that tree into an
 * AppState with setRootNode, setCurrentNode and setSelectedNode, then check what shows. The
 * fixture pins the interface language and clears the permanent-deletion setting around each test,
 * so texts can be compared against fixed strings. The tests that move files to the Trash point
 * XDG_DATA_HOME into their own folder.
 */
#include "views/analysis/AnalysisView.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "model/DirectoryKnowledge.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisHeader.h"
#include "views/analysis/ChildrenList.h"
#include "views/analysis/ChildrenModel.h"
#include "views/analysis/InspectorView.h"
#include "views/analysis/PermissionWarningBanner.h"
#include "views/analysis/TreemapView.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/IconButton.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/StyledButton.h"
#include "views/desktop/DesktopServices.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"

#include "FakeServices.h"
#include "LockedFolders.h"
#include "ModelCheck.h"
#include "PaintedText.h"
#include "Parts.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

QPoint centerOf(const TreemapRect& r) {
    return QPoint(int(r.x + r.width / 2), int(r.y + r.height / 2));
}

// The tiles a pointer can reach, each once, in the order a sweep from the top-left corner row by
// row first meets them.
std::vector<const TreemapTile*> reachableTiles(const TreemapView& view) {
    // Samples a grid every 4 px at pixel centres (0.5, 4.5, …). A sliver narrower than the step
    // that lies between two samples is not found. The linear find drops repeats while keeping the
    // first-met order.
    std::vector<const TreemapTile*> tiles;
    for (int y = 0; y < view.height(); y += 4) {
        for (int x = 0; x < view.width(); x += 4) {
            const TreemapTile* tile = view.tileAt(QPointF(x + 0.5, y + 0.5));
            if (tile && std::find(tiles.begin(), tiles.end(), tile) == tiles.end()) {
                tiles.push_back(tile);
            }
        }
    }
    return tiles;
}

// The header's breadcrumb buttons, root first.
QList<QAbstractButton*> crumbButtons(const AnalysisView& page) {
    // Only the header's subtree is searched, and every object named crumbButton there counts,
    // whether it shows or not.
    return part<AnalysisHeader>(page, "header")->findChildren<QAbstractButton*>("crumbButton");
}

// Whether the inspector shows a part of that name (the content it has just replaced stays, hidden,
// until the event loop turns).
bool shows(const InspectorView& inspector, const char* name) {
    // shownPart throws when two shown parts share the name, so a duplicate fails the test instead
    // of reading as present.
    return shownPart(inspector, name) != nullptr;
}

// The titles of the inspector's figure cells, in order.
QStringList statTitles(const InspectorView& inspector) {
    QStringList titles;
    // part() with the default QWidget type finds the stats container; its statTitle labels come
    // back in the order they were made.
    for (const QLabel* label : part(inspector, "stats")->findChildren<QLabel*>("statTitle")) {
        titles << label->text();
    }
    return titles;
}

// Texts are checked in the source language; each test starts from the default settings.
class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pinning the language keeps the expected strings below, written in that language,
        // independent of the machine's locale.
        L10n::setOverrideCode("zh-Hans");
        // Removing the key brings back the default, under which the inspector offers no
        // permanent-deletion button.
        UserDefaults::standard().remove("enablePermanentDelete");
    }
    // Both steps run again here, so a test that switches language or turns permanent deletion on
    // leaves nothing behind for the next test.
    void TearDown() override {
        L10n::setOverrideCode(std::nullopt);
        UserDefaults::standard().remove("enablePermanentDelete");
    }

    // root (the given path) / dir "docs" { "report.pdf" 5.3 MB, 1,234 files in all } and a file.
    static FileNode::Ptr sampleTree(const std::string& rootPath) {
        auto root = FileNode::makeDirectory(rootPath);
        auto docs = FileNode::makeDirectory("docs");
        root->append(docs);
        docs->append(FileNode::makeFile("report.pdf", 5'000'000, 5'000'000, std::nullopt));
        // The 1,233 files counted only in aggregate add 300,000 bytes. That gives docs 5,000,000 +
        // 300,000 = 5.3 MB and 1 + 1,233 = 1,234 files.
        docs->smallFileCount = 1233;
        docs->smallFileBytes = 300'000;
        docs->ownFileCount = 1233;
        docs->ownSize = 300'000;
        root->append(FileNode::makeFile("movie.mov", 9'000'000, 9'000'000, std::nullopt));
        // The tests rely on finalizeTree leaving movie.mov (9 MB) ahead of docs (5.3 MB):
        // children[0] is the movie, children[1] is docs, and the header counts 9 + 5.3 = 14.3 MB.
        root->finalizeTree();
        return root;
    }

    // Views built on state react to each setter in turn; the inspector test relies on this when it
    // later changes only the selection.
    void showTree(const FileNode::Ptr& root, const FileNode::Ptr& current, const FileNode::Ptr& selected) {
        state.setRootNode(root);
        state.setCurrentNode(current);
        state.setSelectedNode(selected);
    }

    // Made with default services. Tests that need fake services or a scan state of their own build
    // another AppState beside it.
    AppState state;
};

TEST_F(AnalysisTest, TreemapLaysOutTheDirectoryAndAnswersClicks) {
    test::TempDir dir("qnt-treemap-");
    const auto root = sampleTree(dir.path());
    TreemapView view;
    view.resize(700, 500);
    FileNode::Ptr selected;
    FileNode::Ptr entered;
    view.onSelect = [&](const FileNode::Ptr& n) { selected = n; };
    view.onEnter = [&](const FileNode::Ptr& n) { entered = n; };
    view.setInputs(root, nullptr);
    view.show();
    const std::vector<const TreemapTile*> tiles = reachableTiles(view);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->node->name, "movie.mov");
    for (const TreemapTile* tile : tiles) {
        // Every tile stays in the band from y 50 to 500 − 32 = 468. The click at (20, 20) below
        // therefore lands above all tiles.
        EXPECT_GE(tile->rect.y, 50);
        EXPECT_LE(tile->rect.y + tile->rect.height, 500 - 32);
    }
    const auto* empty = findPart<EmptyHint>(view, "emptyHint");
    // findPart may give null here: a hint that was never made passes just as a hidden one does.
    EXPECT_FALSE(empty && empty->isVisible());

    const QPoint docsPoint = centerOf(tiles[1]->rect);
    // tiles[1] is docs, the root's second child, so the click must select children[1].
    QTest::mouseClick(&view, Qt::LeftButton, {}, docsPoint);
    EXPECT_EQ(selected, root->children[1]);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20)); // the title bar
    EXPECT_EQ(selected, root) << "a click outside every tile selects the directory shown";
    // The double click lands where no tile is, so onEnter is not called and entered stays null.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(entered, nullptr) << "a double click outside every tile does nothing";
    QTest::mouseDClick(&view, Qt::LeftButton, {}, docsPoint);
    EXPECT_EQ(entered, root->children[1]);

    // Too small a view: no tiles and the empty hint, with the permission text when unreadable.
    view.resize(16, 400);
    // At 16 px wide the layout yields no tile at all. part() then demands that the hint both
    // exists and shows.
    EXPECT_TRUE(reachableTiles(view).empty());
    EXPECT_TRUE(part<EmptyHint>(view, "emptyHint")->isVisible());

    // A deletion (fewer children, smaller size) lays out again.
    view.resize(700, 500);
    // Back at 700 by 500, both tiles return before the deletion, so the drop to one below comes
    // from the deletion and not from the size.
    ASSERT_EQ(reachableTiles(view).size(), 2u);
    // children[0] is movie.mov. Removing it also lowers the root's size, and the view is then
    // given the tree again.
    root->children[0]->removeFromParentAdjustingAncestors();
    view.setInputs(root, nullptr);
    EXPECT_EQ(reachableTiles(view).size(), 1u);
}

TEST_F(AnalysisTest, TreemapShowsAtMostTheLargest56) {
    auto dir = FileNode::makeDirectory("/data");
    for (int i = 0; i < 56; ++i) {
        // Sizes from 1,000,000 to 1,000,055 make every child distinct and positive.
        dir->append(FileNode::makeFile("f" + std::to_string(i), 1'000'000 + i, 1'000'000, std::nullopt));
    }
    dir->finalizeTree();
    TreemapView view;
    view.resize(1400, 1000);
    view.setInputs(dir, nullptr);
    // showsLimitNote counts all children, not only those that get tiles: 56 gives no note, and 57
    // with a zero-sized one gives a note.
    EXPECT_FALSE(TreemapView::showsLimitNote(*dir)) << "exactly 56 children";
    EXPECT_EQ(reachableTiles(view).size(), 56u);

    // A 57th child without size still counts for the note, though it never gets a tile.
    dir->append(FileNode::makeFile("zero", 0, 0, std::nullopt));
    view.setInputs(dir, nullptr);
    EXPECT_TRUE(TreemapView::showsLimitNote(*dir));
    EXPECT_EQ(reachableTiles(view).size(), 56u);
    // Appended after finalizeTree, big is not re-ordered, so the directory's size is raised by
    // hand. As the 57th child of positive size, after 56 others, it gets no tile even though it is
    // by far the largest.
    dir->append(FileNode::makeFile("big", 50'000'000, 50'000'000, std::nullopt));
    dir->size += 50'000'000;
    view.setInputs(dir, nullptr);
    const std::vector<const TreemapTile*> tiles = reachableTiles(view);
    EXPECT_EQ(tiles.size(), 56u) << "the first 56 of positive size in the given order";
    for (const TreemapTile* tile : tiles) {
        EXPECT_NE(tile->node->name, "big") << "appended after 56 others of positive size";
    }
}

TEST_F(AnalysisTest, ChildrenModelSortsSharesAndSummarises) {
    auto dir = FileNode::makeDirectory("/data");
    // Four files of 2,000,000 bytes each tie on size, so the size order can only keep the tree's
    // order.
    for (const char* name : {"file10", "File2", "b", "a"}) {
        dir->append(FileNode::makeFile(name, 2'000'000, 2'000'000, std::nullopt));
    }
    dir->append(FileNode::makeFile("empty", 0, 0, std::nullopt));
    dir->finalizeTree();
    const auto bySize = ChildrenModel::sortedChildren(*dir, ChildrenModel::SortMode::size);
    ASSERT_EQ(bySize.size(), 5u);
    for (std::size_t i = 0; i < bySize.size(); ++i) {
        EXPECT_EQ(bySize[i], dir->children[i]) << "the size order is the tree's order, ties kept";
    }
    std::vector<std::string> names;
    for (const auto& n : ChildrenModel::sortedChildren(*dir, ChildrenModel::SortMode::name)) {
        names.push_back(n->name);
    }
    // File2 before file10 needs a comparison that ignores case and reads digit runs as numbers.
    // Plain text order would put file10 first, since '1' sorts before '2'.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "empty", "File2", "file10"}));

    const FileNode& child = *dir->children[0];
    // 2,000,000 of the directory's 8,000,000 bytes gives 0.25. A null parent, or a parent of size
    // 0, gives 0.
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, dir.get()), 0.25);
    EXPECT_DOUBLE_EQ(ChildrenModel::share(*dir->children[4], dir.get()), 0.0);
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, nullptr), 0.0);
    auto tiny = FileNode::makeDirectory("tiny");
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, tiny.get()), 0.0) << "a directory of size 0 gives no share";
    tiny->size = 1'000'000;
    // 2,000,000 over 1,000,000 would be 2.0; the share stops at 1.0.
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, tiny.get()), 1.0) << "capped at the whole";

    ChildrenModel model;
    // Made before the first reset, so it sees every reset below.
    const ModelCheck check(&model);
    model.reset(dir, ChildrenModel::SortMode::size);
    EXPECT_EQ(model.rowCount(), 5) << "every child, also those of size 0, and no summary row";
    // Setting smallFileCount on the live tree and resetting again is enough to add a summary row;
    // with a count of 0 there was none.
    dir->smallFileCount = 3;
    model.reset(dir, ChildrenModel::SortMode::size);
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_TRUE(model.data(model.index(5), ChildrenModel::IsSummaryRole).toBool()) << "the summary row comes last";
    // Row 0's tooltip is /data/ followed by that row's name.
    EXPECT_EQ(model.data(model.index(0), Qt::ToolTipRole).toString(), qs("/data/") + qs(model.nodeAt(0)->name))
        << "the tooltip is the full path";
}

// A folder of thousands is sorted by name aside, the rows answering meanwhile: they come in that
// order when it is done, and a sort asked for again before then has the last word.
TEST_F(AnalysisTest, ALargeFolderIsSortedByNameAside) {
    constexpr int count = 6000;
    auto dir = FileNode::makeDirectory("/data");
    for (int i = 0; i < count; ++i) {
        // Larger further on: the tree lists them against their names' order.
        dir->append(FileNode::makeFile("f" + std::to_string(i), i + 1, i + 1, std::nullopt));
    }
    dir->finalizeTree();
    const auto names = [](const ChildrenModel& model) {
        std::vector<std::string> shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            shown.push_back(model.nodeAt(row)->name);
        }
        return shown;
    };
    std::vector<std::string> byName;
    // sortedChildren is called directly here to get the name order that the model's sort aside is
    // expected to end with.
    for (const auto& node : ChildrenModel::sortedChildren(*dir, ChildrenModel::SortMode::name)) {
        byName.push_back(node->name);
    }
    ASSERT_EQ(byName.front(), "f0");
    ASSERT_EQ(byName.back(), "f5999");

    ChildrenModel model;
    const ModelCheck check(&model);
    model.reset(dir, ChildrenModel::SortMode::name);
    EXPECT_EQ(model.rowCount(), count) << "the rows are there while the order is found";
    // Waits up to 10 seconds, turning the event loop meanwhile so the sort's result can arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSorting(); }, 10'000));
    EXPECT_TRUE(names(model) == byName);

    // Three resets in a row, ending on size. A name sort started by the middle reset may still
    // finish after the last reset.
    model.reset(dir, ChildrenModel::SortMode::size);
    model.reset(dir, ChildrenModel::SortMode::name);
    model.reset(dir, ChildrenModel::SortMode::size);
    // Waiting for the global pool lets any sort running there end, and processEvents then delivers
    // what it sends back. The test expects the model to drop that result, because a later reset
    // replaced it.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.isSorting());
    // f5999, of size 6,000, leads the size order; the name order would have put f0 first.
    EXPECT_EQ(model.nodeAt(0)->name, "f5999") << "the name order found after the last reset is not applied";
}

TEST_F(AnalysisTest, RowSubtitlesFollowTheKind) {
    auto dir = FileNode::makeDirectory("/data");
    auto folder = FileNode::makeDirectory("photos");
    // The counts are set by hand with no finalizeTree, so the subtitle reads them exactly as
    // given.
    folder->dirCount = 1234;
    folder->fileCount = 5678;
    auto package = FileNode::makeDirectory("Tool.app");
    package->isPackage = true;
    package->fileCount = 1200;
    auto file = FileNode::makeFile("clip.mov", 3'000'000, 3'000'000, std::nullopt);
    // The expected texts give the folder count without a group separator and the file count with
    // one (1234 against 5,678). The file's kind comes from its extension, in capitals.
    EXPECT_EQ(ChildrenModel::subtitle(*folder), qs("1234 个子目录 · 5,678 个文件"));
    EXPECT_EQ(ChildrenModel::subtitle(*package), qs("应用/资源包 · 1,200 个文件"));
    EXPECT_EQ(ChildrenModel::subtitle(*file), qs("MOV 文件 · 1 个文件"));
}

TEST_F(AnalysisTest, InspectorDescribesTheSelectionOrTheFolder) {
    test::TempDir dir("qnt-inspector-");
    const auto root = sampleTree(dir.path());
    const auto docs = root->children[1];
    const auto report = docs->children[0];
    // Built before any tree is set, so the first check sees a state with no root.
    InspectorView inspector(state);
    EXPECT_TRUE(shows(inspector, "emptyHint")) << "nothing to describe";

    // With no selection, the inspector falls back to the current node; here that is the scan root,
    // which cannot be deleted.
    showTree(root, root, nullptr);
    EXPECT_EQ(part<QAbstractButton>(inspector, "pathButton")->text(), qs(root->path()))
        << "without a selection the folder shown is described";
    ASSERT_TRUE(shows(inspector, "reasonLabel"));
    EXPECT_EQ(part<QLabel>(inspector, "reasonLabel")->text(), qs("不能删除正在分析的根目录"));
    EXPECT_TRUE(shows(inspector, "protectedBadge"));
    EXPECT_FALSE(shows(inspector, "trashButton"));

    // Selecting docs, a folder inside the root, brings the trash button and a folder's three stat
    // cells.
    state.setSelectedNode(docs);
    EXPECT_FALSE(shows(inspector, "reasonLabel"));
    EXPECT_FALSE(shows(inspector, "protectedBadge"));
    ASSERT_TRUE(shows(inspector, "trashButton"));
    EXPECT_EQ(statTitles(inspector), (QStringList{qs("占用"), qs("文件"), qs("子目录")}));
    EXPECT_FALSE(shows(inspector, "permanentButton")) << "permanent deletion is off by default";

    // A file's third stat cell differs from a folder's.
    state.setSelectedNode(report);
    EXPECT_EQ(statTitles(inspector), (QStringList{qs("占用"), qs("文件"), qs("类型")}));
    ASSERT_TRUE(shows(inspector, "trashButton"));

    // Deleted through another page while selected here: the next redraw withdraws the buttons.
    report->removeFromParentAdjustingAncestors();
    // setCurrentNode(root) makes the inspector draw again while report, now out of the tree, is
    // still selected.
    state.setCurrentNode(root);
    EXPECT_FALSE(shows(inspector, "trashButton"));
    ASSERT_TRUE(shows(inspector, "reasonLabel"));

    // A node cut off from its tree has only its bare name: it must never be taken for a file
    // of that name somewhere else.
    state.setSelectedNode(FileNode::makeFile("movie.mov", 9'000'000, 9'000'000, std::nullopt));
    // The new node has no parent, so its path is only movie.mov. It gets the refusal for a path
    // that is not absolute, even though the tree holds a file of that name.
    ASSERT_TRUE(shows(inspector, "reasonLabel"));
    EXPECT_EQ(part<QLabel>(inspector, "reasonLabel")->text(), qs("不是绝对路径"));
    EXPECT_FALSE(shows(inspector, "trashButton"));

    // The selection that follows the setting change gives the inspector a redraw in which the
    // permanent button appears.
    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    state.setSelectedNode(docs);
    ASSERT_TRUE(shows(inspector, "permanentButton"));
    part<QAbstractButton>(inspector, "permanentButton")->click();
    // The sheet is looked up as a child of the inspector. reject() dismisses it before the test
    // ends.
    ASSERT_NE(findPart<PermanentDeleteSheet>(inspector, "permanentSheet"), nullptr);
    part<PermanentDeleteSheet>(inspector, "permanentSheet")->reject();
}

// A file that the deletion finds to be a protected place too (a bind of "/etc" in the home) is
// explained as that place: the risk is the system's and the action bar gives the deletion's own
// refusal, naming the place, instead of offering to delete an "ordinary" file.
TEST_F(AnalysisTest, InspectorTellsTheRiskOfThePlaceTheDeletionJudges) {
    const std::string bound = "/home/u/etcview/hostname";
    const std::string refusal = "该项目也是「/etc/hostname」：系统保护路径，无法删除";
    auto services = test::fakeServices();
    // The fake judge answers only for the bound path, with the refusal text and the place it
    // names; every other path gets an empty verdict.
    services.judgePlace = [&](const std::string& path) {
        return path == bound ? PlaceVerdict{refusal, "/etc/hostname"} : PlaceVerdict{};
    };
    AppState judged(std::move(services));
    auto root = FileNode::makeDirectory("/home/u/etcview");
    auto hostname = FileNode::makeFile("hostname", 4096, 12, std::nullopt);
    root->append(hostname);
    auto plain = FileNode::makeFile("notes.txt", 4096, 12, std::nullopt);
    root->append(plain);
    root->finalizeTree();
    judged.setRootNode(root);
    judged.setCurrentNode(root);
    // Gives the text of the one risk badge that shows, or an empty string when none or several
    // show. A stale second badge therefore also fails the comparison.
    const auto riskShown = [](const InspectorView& inspector) {
        const QList<RiskBadge*> badges = shownParts<RiskBadge>(inspector);
        return badges.size() == 1 ? badges.front()->text() : QString();
    };
    InspectorView inspector(judged);

    judged.setSelectedNode(plain);
    ASSERT_TRUE(shows(inspector, "trashButton"));
    // The plain file's badge text is kept, so the bound file's badge can be shown to differ from
    // it.
    const QString ordinaryRisk = riskShown(inspector);

    judged.setSelectedNode(hostname);
    ASSERT_TRUE(shows(inspector, "reasonLabel"));
    EXPECT_EQ(part<QLabel>(inspector, "reasonLabel")->text(), qs(refusal));
    EXPECT_TRUE(shows(inspector, "protectedBadge"));
    EXPECT_FALSE(shows(inspector, "trashButton"));
    // RiskBadge::labelKey with SafetyLevel::system and true gives the key; L10n::t gives its text
    // in the test's language.
    EXPECT_EQ(riskShown(inspector), qs(L10n::t(RiskBadge::labelKey(SafetyLevel::system, true))));
    EXPECT_NE(riskShown(inspector), ordinaryRisk);
    EXPECT_EQ(part<QAbstractButton>(inspector, "pathButton")->text(), qs(bound)) << "the node's own path is shown";
    // The resize only sizes the saved picture; no check follows it.
    inspector.resize(340, 420);
    maybeSaveRender(inspector, "inspector-bound-place");
}

TEST_F(AnalysisTest, DeleteMessageListsPathFiguresAndImpact) {
    auto root = FileNode::makeDirectory("/data");
    auto folder = FileNode::makeDirectory("big");
    root->append(folder);
    // Sizes and counts are set by hand, with no finalizeTree, so deleteMessage works from exactly
    // these figures.
    folder->size = 5'300'000;
    folder->fileCount = 1234;
    auto file = FileNode::makeFile("a.bin", 5'300'000, 5'300'000, std::nullopt);
    root->append(file);
    DirectoryInfo info;
    info.impact = "影响";
    // Sections are joined by blank lines: the path, then size · file count, then a sentence only a
    // folder gets, then info.impact.
    EXPECT_EQ(InspectorView::deleteMessage(*folder, info),
              qs("/data/big\n\n5.3 MB · 1,234 个文件\n\n会连同整个文件夹一起移到废纸篓。\n\n影响"));
    EXPECT_EQ(InspectorView::deleteMessage(*file, info), qs("/data/a.bin\n\n5.3 MB · 1 个文件\n\n影响"));
}

TEST_F(AnalysisTest, HeaderGoesBackAndNamesTheCrumbs) {
    test::TempDir dir("qnt-header-");
    const auto root = sampleTree(dir.path());
    const auto docs = root->children[1];
    AnalysisView page(state);
    // movie.mov is selected, so the header is checked with something other than the current
    // directory selected.
    showTree(root, root, root->children[0]);
    ASSERT_NE(findPart<AnalysisHeader>(page, "header"), nullptr);
    auto* back = part<IconButton>(page, "backButton");
    EXPECT_FALSE(back->isEnabled()) << "the scan root has no parent";
    ASSERT_EQ(crumbButtons(page).size(), 1);
    // Two children: 9 MB + 5.3 MB = 14.3 MB.
    EXPECT_EQ(part<QLabel>(page, "countsLabel")->text(), qs("2 项 · 14.3 MB"));

    // enter() makes docs the current directory, which adds its crumb and enables the back button.
    state.enter(docs);
    ASSERT_EQ(crumbButtons(page).size(), 2);
    EXPECT_EQ(crumbButtons(page)[1]->text(), qs("docs"));
    EXPECT_TRUE(back->isEnabled());
    // Clicking the crumb of the current directory selects it again. back then moves up to root and
    // selects root too.
    crumbButtons(page)[1]->click();
    EXPECT_EQ(state.selectedNode(), docs) << "the last crumb selects the current directory again";
    back->click();
    EXPECT_EQ(state.currentNode(), root);
    EXPECT_EQ(state.selectedNode(), root);

    // The banner is made, but it is hidden for this tree, whose nodes are all readable.
    EXPECT_FALSE(part<PermissionWarningBanner>(page, "banner")->isVisibleTo(&page));

    // A directory named "/" gets a label of its own in place of its name.
    auto disk = FileNode::makeDirectory("/");
    EXPECT_EQ(AnalysisHeader::label(*disk), qs("整块磁盘"));
}

// A folder's name is shown as written in the breadcrumb: an "&" is no keyboard mnemonic, which
// would hide the character and bind the next letter as a shortcut.
TEST_F(AnalysisTest, CrumbsShowAnAmpersandAsWritten) {
    test::TempDir dir("qnt-header-");
    const auto root = FileNode::makeDirectory(dir.path());
    const auto odd = FileNode::makeDirectory("Tom & Jerry");
    root->append(odd);
    odd->append(FileNode::makeFile("a", 10, 10, std::nullopt));
    root->finalizeTree();
    AnalysisView page(state);
    page.resize(1100, 700);
    page.show();
    // Both the current and the selected node are the & folder, so the header shows two crumbs: the
    // root's and that folder's.
    showTree(root, odd, odd);
    ASSERT_EQ(crumbButtons(page).size(), 2);
    const QAbstractButton* crumb = crumbButtons(page)[1];
    // Qt reads an & in a button text as a mnemonic and binds a shortcut to the next letter. The
    // shortcut must stay empty, and on failure the bound key is printed.
    EXPECT_TRUE(crumb->shortcut().isEmpty()) << crumb->shortcut().toString().toStdString();
    maybeSaveRender(*part<AnalysisHeader>(page, "header"), "analysis-crumbs");
}

// Scans a small folder, opens a subfolder by double-clicking its tile, selects a file in the
// list and moves it to a Trash inside the test's own folder through the inspector's alert.
TEST_F(AnalysisTest, ScanEnterSelectAndMoveToTrash) {
    test::TempDir dir("qnt-analysis-");
    const std::string scanned = dir / "scanned";
    // 3 + 2 MB in media against 1.5 MB in other puts media first among the root's children and
    // clip.bin first inside media.
    test::writeFile(scanned + "/media/clip.bin", std::string(3'000'000, 'x'));
    test::writeFile(scanned + "/media/photo.bin", std::string(2'000'000, 'y'));
    test::writeFile(scanned + "/other/notes.bin", std::string(1'500'000, 'z'));
    const std::string dataHome = dir / "data";
    std::filesystem::create_directories(dataHome);
    // The home Trash lies in the test's folder, never the real user's.
    const test::ScopedEnvironment trashHome("XDG_DATA_HOME", dataHome);

    AnalysisView page(state);
    page.resize(1120, 780);
    page.show();
    // The scan runs while the test waits. QTRY_VERIFY_WITH_TIMEOUT turns the event loop until the
    // scan ends, for at most 10 seconds.
    state.performScan(scanned);
    QTRY_VERIFY_WITH_TIMEOUT(!state.isScanning(), 10000);
    auto* treemap = findPart<TreemapView>(page, "treemap");
    ASSERT_NE(treemap, nullptr);
    QTRY_VERIFY(!reachableTiles(*treemap).empty()); // laid out once the new page has its size
    const FileNode::Ptr root = state.rootNode();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 2u);
    const FileNode::Ptr media = root->children[0];
    ASSERT_EQ(media->name, "media");

    const TreemapTile* tile = nullptr;
    for (const TreemapTile* t : reachableTiles(*treemap)) {
        if (t->node == media) {
            tile = t;
        }
    }
    ASSERT_NE(tile, nullptr);
    // The double click enters media: the state's current node changes, and the treemap then shows
    // only media's children.
    QTest::mouseDClick(treemap, Qt::LeftButton, {}, centerOf(tile->rect));
    ASSERT_EQ(state.currentNode(), media);
    ASSERT_FALSE(reachableTiles(*treemap).empty());
    for (const TreemapTile* t : reachableTiles(*treemap)) {
        EXPECT_EQ(t->node->parent.lock(), media) << "the treemap shows the folder entered";
    }

    auto* list = part<QListView>(*part<ChildrenList>(page, "childrenList"), "listView");
    const ModelCheck check(list->model());
    ASSERT_EQ(list->model()->rowCount(), 2);
    const FileNode::Ptr clip = media->children[0];
    ASSERT_EQ(clip->name, "clip.bin");
    // match() finds the row by its displayed text rather than by position. visualRect gives its
    // place in viewport coordinates, which is why the click goes to the viewport.
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, qs("clip.bin"), 1, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found.front()).center());
    ASSERT_EQ(state.selectedNode(), clip);

    // Sizes are read before the deletion, to check that media and root each shrink by exactly
    // clip's size.
    const std::int64_t rootBefore = root->size;
    const std::int64_t mediaBefore = media->size;
    auto* inspector = part<InspectorView>(page, "inspector");
    ASSERT_TRUE(shows(*inspector, "trashButton"));
    // The click does not block: the confirmation is found afterwards as a QMessageBox named
    // deleteConfirm below the page.
    part<StyledButton>(*inspector, "trashButton")->click();
    auto* alert = findPart<QMessageBox>(page, "deleteConfirm");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().startsWith(qs(clip->path())));
    QAbstractButton* confirm = nullptr;
    // The destructive button is picked by its role rather than its text, so the lookup holds in
    // any language.
    for (QAbstractButton* b : alert->buttons()) {
        if (alert->buttonRole(b) == QMessageBox::DestructiveRole) {
            confirm = b;
        }
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The result comes back through the event loop: until then the deletion shows as running.
    ASSERT_TRUE(state.isDeleting());
    // While the move runs, the trash button is disabled but the finder button stays usable.
    EXPECT_TRUE(shows(*inspector, "spinner"));
    ASSERT_TRUE(shows(*inspector, "trashButton"));
    EXPECT_FALSE(part<StyledButton>(*inspector, "trashButton")->isEnabled());
    EXPECT_TRUE(part<StyledButton>(*inspector, "finderButton")->isEnabled());

    // The test waits on the tree itself: the deletion has come back once media has one child.
    QTRY_VERIFY_WITH_TIMEOUT(media->children.size() == 1u, 10000);
    EXPECT_FALSE(std::filesystem::exists(scanned + "/media/clip.bin"));
    // With XDG_DATA_HOME pointing at data, the freedesktop Trash puts the file under
    // data/Trash/files.
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/Trash/files/clip.bin"));
    // clip still holds its size after leaving the tree, so that size can be subtracted here.
    EXPECT_EQ(media->size, mediaBefore - clip->size);
    EXPECT_EQ(root->size, rootBefore - clip->size);
    EXPECT_EQ(state.currentNode(), media);
    // The deleted node was selected, so the selection falls back to the current directory.
    EXPECT_EQ(state.selectedNode(), media);
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), qs("photo.bin"));
    EXPECT_EQ(part<QLabel>(page, "countsLabel")->text(), qs("1 项 · ") + qs(formattedBytesShort(media->size)));
    EXPECT_EQ(reachableTiles(*treemap).size(), 1u);
    EXPECT_FALSE(state.alertMessage().has_value());
    EXPECT_FALSE(shows(*inspector, "spinner"));
}

// The children list drops the row of what was deleted and keeps the row of what could not go (a
// folder locked against the user who deletes cannot be moved: its ".." entry cannot change).
TEST_F(AnalysisTest, TheChildrenListKeepsWhatCouldNotBeDeleted) {
    if (!test::canLockFolders()) {
        GTEST_SKIP() << "needs root to hand the folder to another user";
    }
    test::TempDir dir("qnt-analysis-locked-");
    const std::string scanned = dir / "scanned";
    // Sizes of 3, 2 and 1.5 MB fix the list order as locked, free, loose.bin.
    const std::pair<const char*, std::size_t> files[] = {
        {"/locked/kept.bin", 3'000'000}, {"/free/gone.bin", 2'000'000}, {"/loose.bin", 1'500'000}};
    for (const auto& [file, bytes] : files) {
        test::writeFile(scanned + file, std::string(bytes, 'x'));
    }
    const test::ScopedEnvironment trashHome("XDG_DATA_HOME", dir / "data");
    test::makeDirs(dir / "data");
    AppServices services = AppServices::live();
    // Deletion goes through test::unprivilegedDeletion; every other service stays live.
    services.deleteItems = test::unprivilegedDeletion();
    AppState lockedState(services);
    ChildrenList children(lockedState);
    children.resize(360, 400);
    children.show();
    lockedState.performScan(scanned);
    QTRY_VERIFY_WITH_TIMEOUT(!lockedState.isScanning(), 10000);
    // The scan finishes before the folders are handed over and locked, so the tree holds all three
    // and the lock affects only the deletion.
    test::handOver(dir.path());
    test::lockFolder(scanned + "/locked");
    const QAbstractItemModel* model = part<QListView>(children, "listView")->model();
    const auto names = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown.push_back(model->index(row, 0).data().toString().toStdString());
        }
        return shown;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"locked", "free", "loose.bin"}));
    // Trashing free takes it out of rootNode()->children while this loop runs, so the loop walks a
    // copy.
    const std::vector<FileNode::Ptr> scannedChildren = lockedState.rootNode()->children;
    for (const auto& child : scannedChildren) {
        if (child->name == "locked" || child->name == "free") {
            // Deletions run one at a time: each waits until isDeleting() is false, then turns the
            // event loop once more so the list can update.
            lockedState.trashNode(child, false);
            QTRY_VERIFY_WITH_TIMEOUT(!lockedState.isDeleting(), 10000);
            QCoreApplication::processEvents();
        }
    }
    // The locked folder's failure leaves an alert message. kept.bin stays on disk and locked keeps
    // its row, while free's row is gone.
    ASSERT_TRUE(lockedState.alertMessage().has_value());
    EXPECT_TRUE(std::filesystem::exists(scanned + "/locked/kept.bin"));
    EXPECT_FALSE(std::filesystem::exists(scanned + "/free"));
    EXPECT_EQ(names(), (std::vector<std::string>{"locked", "loose.bin"}));
}

// Folders the scan could not list or enter are not shown as empty: rows, the inspector, the
// treemap's hint and the Trash confirmation say the content could not be read, their sizes and
// those of the folders holding them as "at least".
TEST_F(AnalysisTest, FoldersThatCouldNotBeReadAreNotShownAsEmpty) {
    auto root = FileNode::makeDirectory("/data");
    auto unlisted = FileNode::makeDirectory("unlisted");
    unlisted->isUnreadable = true;
    unlisted->ownSize = 4096;
    auto unentered = FileNode::makeDirectory("unentered");
    unentered->isUnenterable = true;
    unentered->ownSize = 4096;
    auto holder = FileNode::makeDirectory("holder");
    holder->append(unlisted);
    holder->append(FileNode::makeFile("clip.bin", 2'000'000, 2'000'000, std::nullopt));
    auto plain = FileNode::makeDirectory("plain");
    plain->ownSize = 4096;
    root->append(holder);
    root->append(unentered);
    root->append(plain);
    root->finalizeTree();

    const QString unread = qs(L10n::t("内容无法读取"));
    const auto atLeast = [](std::int64_t bytes) { return L10n::format("至少 %@", {formattedBytesShort(bytes)}); };
    struct Row {
        FileNode::Ptr node;
        std::string size;
        bool unreadHere;
    };
    // holder has no size of its own, so its total is its two children: 4,096 + 2,000,000 =
    // 2,004,096. It reads as "at least" because unlisted sits inside it; plain's 4,096 is exact.
    for (const Row& row : {Row{unlisted, atLeast(4096), true}, Row{unentered, atLeast(4096), true},
                           Row{holder, atLeast(2'004'096), false}, Row{plain, formattedBytesShort(4096), false}}) {
        SCOPED_TRACE(row.node->name);
        EXPECT_EQ(row.node->sizeText(), row.size);
        // Only the two unread folders get the unread subtitle. holder, which merely contains one,
        // keeps its usual subtitle.
        EXPECT_EQ(ChildrenModel::subtitle(*row.node) == unread, row.unreadHere);
        const QString message = InspectorView::deleteMessage(*row.node, DirectoryInfo{});
        EXPECT_EQ(message.contains(qs(L10n::format("%@ · 内容无法读取", {row.size}))), row.unreadHere)
            << message.toStdString();
        // The note that sizes and counts may be larger appears only for holder, the folder that
        // contains unread content.
        EXPECT_EQ(message.contains(qs(L10n::t("其中有无法读取的内容，实际的大小和文件数可能更大。"))),
                  row.node == holder);
    }
    // Its file count, as the inspector's stats give it, is a lower bound too.
    EXPECT_TRUE(
        InspectorView::deleteMessage(*holder, DirectoryInfo{}).contains(qs(atLeast(2'004'096) + " · 至少 1 个文件")));
    // holder's one readable file is given as at least 1, while plain's count is an exact 0.
    EXPECT_TRUE(
        InspectorView::deleteMessage(*plain, DirectoryInfo{}).contains(qs(formattedBytesShort(4096) + " · 0 个文件")));

    InspectorView inspector(state);
    inspector.resize(380, 342);
    inspector.show();
    // unlisted is selected, so the stats describe it: its size as a lower bound, and the same
    // unknown text in the other two cells.
    showTree(root, root, unlisted);
    QApplication::processEvents();
    QStringList values;
    // The ElidedLabel children of stats are the value cells, read in the order they were made.
    for (const ElidedLabel* value : part(inspector, "stats")->findChildren<ElidedLabel*>()) {
        values << value->text();
    }
    EXPECT_EQ(values, (QStringList{qs(atLeast(4096)), qs(L10n::t("未知")), qs(L10n::t("未知"))}));

    // The treemap of a folder listed but not entered names that cause.
    TreemapView treemap;
    treemap.resize(700, 500);
    // unentered has isUnenterable set and no children, so the treemap shows its hint with the text
    // for a folder it had no permission to enter.
    treemap.setInputs(unentered, nullptr);
    treemap.show();
    auto* empty = part<EmptyHint>(treemap, "emptyHint");
    ASSERT_TRUE(empty->isVisible());
    // paintedLines collects the text the hint paints. The lines are joined with spaces so the
    // search can span a line break.
    EXPECT_TRUE(paintedLines(*empty).join(' ').contains(qs(L10n::t("没有进入此文件夹的权限，无法读取其中的项目"))));

    // Once the unreadable folder is gone, the folders above hold nothing unread.
    unlisted->removeFromParentAdjustingAncestors();
    // With unlisted gone, holder is exactly 2,000,000 bytes.
    EXPECT_EQ(holder->sizeText(), formattedBytesShort(2'000'000));
    EXPECT_EQ(root->sizeText(), atLeast(root->size)) << "the folder not entered is still there";
    unentered->removeFromParentAdjustingAncestors();
    EXPECT_EQ(root->sizeText(), formattedBytesShort(root->size));
}

// A name that is not valid UTF-8 reaches the file manager and the Trash with its exact bytes,
// through the inspector's buttons.
// A scan that cannot read its folder says so where it was asked for, over the welcome content or
// over the tree it leaves in place, in the interface language, until the next scan starts.
TEST_F(AnalysisTest, AFailedScanIsSaidUntilTheNextScan) {
    test::TempDir dir("qnt-analysis-");
    const std::string readable = dir / "readable";
    test::writeFile(readable + "/clip.bin", std::string(2'000'000, 'x'));
    const std::string notAFolder = dir / "notes.txt";
    test::writeFile(notAFolder, "text");
    struct Case {
        const char* language;
        bool treeBefore;
        std::string folder;
    };
    // Two ways to fail, a missing path and a path that is a file, in two languages, and once with
    // a tree already shown.
    const Case cases[] = {
        {"zh-Hans", false, dir / "missing"},
        {"en", false, notAFolder},
        {"en", true, dir / "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + std::string(" ") + c.folder);
        // Each case sets its own language; TearDown restores it after the loop.
        L10n::setOverrideCode(c.language);
        // A fresh state and page for each case, so no message or tree carries over from the
        // previous case.
        AppState scanning;
        AnalysisView page(scanning);
        page.resize(1120, 780);
        page.show();
        if (c.treeBefore) {
            scanning.performScan(readable);
            QTRY_VERIFY_WITH_TIMEOUT(!scanning.isScanning(), 10000);
            ASSERT_TRUE(scanning.rootNode());
        }
        EXPECT_EQ(shownPart(page, "scanError"), nullptr) << "no message before a scan fails";

        scanning.performScan(c.folder);
        QTRY_VERIFY_WITH_TIMEOUT(!scanning.isScanning(), 10000);
        ASSERT_TRUE(scanning.scanError().has_value());
        // The message may appear only after a turn of the event loop, so the check is retried.
        QTRY_VERIFY(shownPart(page, "scanError") != nullptr);
        const auto* message = part<QLabel>(page, "scanErrorMessage");
        EXPECT_EQ(message->text(), QString::fromStdString(L10n::t("无法扫描所选目录，请检查路径或权限。")));
        EXPECT_EQ(part<QLabel>(page, "scanErrorFolder")->text(), QString::fromStdString(c.folder));
        EXPECT_NE(shownPart(page, c.treeBefore ? "treemap" : "welcome"), nullptr)
            << "what was shown before the scan stays under the message";

        scanning.performScan(readable);
        // This check comes before any wait, because performScan clears the message as it starts.
        EXPECT_EQ(shownPart(page, "scanError"), nullptr) << "the next scan takes the message away as it starts";
        QTRY_VERIFY_WITH_TIMEOUT(!scanning.isScanning(), 10000);
        EXPECT_EQ(shownPart(page, "scanError"), nullptr);
    }
}

TEST_F(AnalysisTest, RevealAndTrashKeepTheNameBytes) {
    test::TempDir dir("qnt-bytes-");
    const std::string scanned = dir / "scanned";
    // A 0xFF byte is never valid in UTF-8, so this name can only round-trip as raw bytes.
    const std::string name = "clip-\xE9\xFF.bin";
    test::writeFile(scanned + "/" + name, std::string(2'000'000, 'x'));
    test::writeFile(scanned + "/other.bin", std::string(1'000'000, 'y'));
    const std::string dataHome = dir / "data";
    std::filesystem::create_directories(dataHome);
    const test::ScopedEnvironment trashHome("XDG_DATA_HOME", dataHome);
    std::vector<std::string> shown;
    DesktopServices::setFileManagerCall([&shown](const QStringList& uris) {
        for (const QString& uri : uris) {
            shown.push_back(QByteArray::fromPercentEncoding(uri.toLatin1().mid(7)).toStdString());
        }
        return true;
    });

    AnalysisView page(state);
    page.resize(1120, 780);
    page.show();
    state.performScan(scanned);
    QTRY_VERIFY_WITH_TIMEOUT(!state.isScanning(), 10000);
    ASSERT_TRUE(state.rootNode());
    // findNode looks the file up by its full byte path, without going through the list.
    const FileNode::Ptr clip = state.findNode(scanned + "/" + name);
    ASSERT_TRUE(clip);
    state.setSelectedNode(clip);

    auto* inspector = part<InspectorView>(page, "inspector");
    ASSERT_TRUE(shows(*inspector, "finderButton"));
    part<StyledButton>(*inspector, "finderButton")->click();
    EXPECT_EQ(shown, std::vector<std::string>{scanned + "/" + name});

    part<StyledButton>(*inspector, "trashButton")->click();
    auto* alert = findPart<QMessageBox>(page, "deleteConfirm");
    ASSERT_NE(alert, nullptr);
    for (QAbstractButton* b : alert->buttons()) {
        if (alert->buttonRole(b) == QMessageBox::DestructiveRole) {
            b->click();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!state.isDeleting(), 10000);
    // The capturing call is removed once the buttons have been used, since it refers to shown, a
    // local of this test.
    DesktopServices::setFileManagerCall({});
    EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    EXPECT_FALSE(std::filesystem::exists(scanned + "/" + name));
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/Trash/files/" + name));
    // The .trashinfo record beside the moved file keeps the file's former location,
    // percent-encoded, in its Path= line.
    std::ifstream info(dataHome + "/Trash/info/" + name + ".trashinfo", std::ios::binary);
    ASSERT_TRUE(info.good());
    const QByteArray record = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(info), {}));
    // Adding 6 skips the six characters of "\nPath=". The value runs to the next newline, and
    // percent-decoding it must give back the exact original bytes.
    const qsizetype at = record.indexOf("\nPath=") + 6;
    const QByteArray original = record.mid(at, record.indexOf('\n', at) - at);
    EXPECT_EQ(QByteArray::fromPercentEncoding(original).toStdString(), scanned + "/" + name);
    // Only the chosen file was moved; its neighbour stays in place.
    EXPECT_TRUE(std::filesystem::exists(scanned + "/other.bin"));
}

} // namespace
} // namespace qnt
