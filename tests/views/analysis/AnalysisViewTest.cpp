#include "views/analysis/AnalysisView.h"
#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/UserDefaults.h"
#include "views/analysis/AnalysisHeader.h"
#include "views/analysis/ChildrenList.h"
#include "views/analysis/InspectorView.h"
#include "views/analysis/PermissionWarningBanner.h"
#include "views/analysis/TreemapView.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/IconButton.h"
#include "views/controls/StyledButton.h"
#include "views/desktop/Platform.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"

#include "ModelCheck.h"
#include "QtPrinters.h"
#include "RenderAid.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QPoint centreOf(const TreemapRect& r) {
    return QPoint(int(r.x + r.width / 2), int(r.y + r.height / 2));
}

// Texts are checked in the source language; each test starts from the default settings.
class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setOverrideCode("zh-Hans");
        UserDefaults::standard().remove("enablePermanentDelete");
    }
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
        docs->smallFileCount = 1233;
        docs->smallFileBytes = 300'000;
        docs->ownFileCount = 1233;
        docs->ownSize = 300'000;
        root->append(FileNode::makeFile("movie.mov", 9'000'000, 9'000'000, std::nullopt));
        root->finalizeTree();
        return root;
    }

    void showTree(const FileNode::Ptr& root, const FileNode::Ptr& current, const FileNode::Ptr& selected) {
        state.setRootNode(root);
        state.setCurrentNode(current);
        state.setSelectedNode(selected);
    }

    AppState state;
};

TEST(TreemapTruncation, EstimatesWidthByCharacterClass) {
    struct Case {
        const char* text;
        double width;
        double fontSize;
        const char* expected;
    } const cases[] = {
        {"Documents", 40, 10, "Docume…"},      // 6 × 5.8 = 34.8 fits, the seventh (40.6) does not
        {"三字名", 25, 10, "三字…"},           // 20 fits, 30 does not
        {"Documents", 10, 10, ""},             // width equal to the font size
        {"abc", 100, 10, "abc"},               // everything fits: no ellipsis
        {"W", 5, 10, ""},                      // width below the font size
        {"ab", 5.5, 5, "a…"},                  // 2.9 fits, 5.8 does not
        {"👍🏽ok", 12, 10, "👍🏽…"}, // one user-perceived character, counted once
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreemapView::truncated(q(c.text), c.width, c.fontSize), q(c.expected)) << c.text << " " << c.width;
    }
}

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
    ASSERT_EQ(view.tiles().size(), 2u);
    EXPECT_EQ(view.tiles()[0].node->name, "movie.mov");
    for (const auto& tile : view.tiles()) {
        EXPECT_GE(tile.rect.y, 50);
        EXPECT_LE(tile.rect.y + tile.rect.height, 500 - 32);
    }
    EXPECT_FALSE(view.emptyHint() && view.emptyHint()->isVisible());

    const QPoint docsPoint = centreOf(view.tiles()[1].rect);
    QTest::mouseClick(&view, Qt::LeftButton, {}, docsPoint);
    EXPECT_EQ(selected, root->children[1]);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 20)); // the title bar
    EXPECT_EQ(selected, root) << "a click outside every tile selects the directory shown";
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(entered, nullptr) << "a double click outside every tile does nothing";
    QTest::mouseDClick(&view, Qt::LeftButton, {}, docsPoint);
    EXPECT_EQ(entered, root->children[1]);

    // Too small a view: no tiles and the empty hint, with the permission text when unreadable.
    view.resize(16, 400);
    EXPECT_TRUE(view.tiles().empty());
    ASSERT_NE(view.emptyHint(), nullptr);
    EXPECT_TRUE(view.emptyHint()->isVisible());

    // A deletion (fewer children, smaller size) lays out again.
    view.resize(700, 500);
    ASSERT_EQ(view.tiles().size(), 2u);
    root->children[0]->removeFromParentAdjustingAncestors();
    view.setInputs(root, nullptr);
    EXPECT_EQ(view.tiles().size(), 1u);
}

TEST_F(AnalysisTest, TreemapShowsAtMostTheLargest56) {
    auto dir = FileNode::makeDirectory("/data");
    for (int i = 0; i < 56; ++i) {
        dir->append(FileNode::makeFile("f" + std::to_string(i), 1'000'000 + i, 1'000'000, std::nullopt));
    }
    dir->finalizeTree();
    TreemapView view;
    view.resize(1400, 1000);
    view.setInputs(dir, nullptr);
    EXPECT_FALSE(view.showsLimitNote()) << "exactly 56 children";
    EXPECT_EQ(view.tiles().size(), 56u);

    // A 57th child without size still counts for the note, though it never gets a tile.
    dir->append(FileNode::makeFile("zero", 0, 0, std::nullopt));
    view.setInputs(dir, nullptr);
    EXPECT_TRUE(view.showsLimitNote());
    EXPECT_EQ(view.tiles().size(), 56u);
    dir->append(FileNode::makeFile("big", 50'000'000, 50'000'000, std::nullopt));
    dir->size += 50'000'000;
    view.setInputs(dir, nullptr);
    EXPECT_EQ(view.tiles().size(), 56u) << "the first 56 of positive size in the given order";
    for (const auto& tile : view.tiles()) {
        EXPECT_NE(tile.node->name, "big") << "appended after 56 others of positive size";
    }
}

TEST_F(AnalysisTest, ChildrenModelSortsSharesAndSummarises) {
    auto dir = FileNode::makeDirectory("/data");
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
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "empty", "File2", "file10"}));

    const FileNode& child = *dir->children[0];
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, dir.get()), 0.25);
    EXPECT_DOUBLE_EQ(ChildrenModel::share(*dir->children[4], dir.get()), 0.0);
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, nullptr), 0.0);
    auto tiny = FileNode::makeDirectory("tiny");
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, tiny.get()), 0.0) << "a directory of size 0 gives no share";
    tiny->size = 1'000'000;
    EXPECT_DOUBLE_EQ(ChildrenModel::share(child, tiny.get()), 1.0) << "capped at the whole";

    ChildrenModel model;
    const ModelCheck check(&model);
    model.reset(dir, ChildrenModel::SortMode::size);
    EXPECT_EQ(model.rowCount(), 5) << "every child, also those of size 0, and no summary row";
    dir->smallFileCount = 3;
    model.reset(dir, ChildrenModel::SortMode::size);
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_TRUE(model.data(model.index(5), ChildrenModel::IsSummaryRole).toBool()) << "the summary row comes last";
    EXPECT_EQ(model.data(model.index(0), Qt::ToolTipRole).toString(), q("/data/") + qs(model.nodeAt(0)->name))
        << "the tooltip is the full path";
}

TEST_F(AnalysisTest, RowSubtitlesFollowTheKind) {
    auto dir = FileNode::makeDirectory("/data");
    auto folder = FileNode::makeDirectory("photos");
    folder->dirCount = 1234;
    folder->fileCount = 5678;
    auto package = FileNode::makeDirectory("Tool.app");
    package->isPackage = true;
    package->fileCount = 1200;
    auto file = FileNode::makeFile("clip.mov", 3'000'000, 3'000'000, std::nullopt);
    EXPECT_EQ(ChildrenModel::subtitle(*folder), q("1234 个子目录 · 5,678 个文件"));
    EXPECT_EQ(ChildrenModel::subtitle(*package), q("应用/资源包 · 1,200 个文件"));
    EXPECT_EQ(ChildrenModel::subtitle(*file), q("MOV 文件 · 1 个文件"));
}

TEST_F(AnalysisTest, InspectorDescribesTheSelectionOrTheFolder) {
    test::TempDir dir("qnt-inspector-");
    const auto root = sampleTree(dir.path());
    const auto docs = root->children[1];
    const auto report = docs->children[0];
    InspectorView inspector(state);
    EXPECT_NE(inspector.emptyHint(), nullptr) << "nothing to describe";

    showTree(root, root, nullptr);
    EXPECT_EQ(inspector.node(), root) << "without a selection the folder shown is described";
    ASSERT_NE(inspector.reasonLabel(), nullptr);
    EXPECT_EQ(inspector.reasonLabel()->text(), q("不能删除正在分析的根目录"));
    EXPECT_NE(inspector.protectedBadge(), nullptr);
    EXPECT_EQ(inspector.trashButton(), nullptr);

    state.setSelectedNode(docs);
    EXPECT_EQ(inspector.reasonLabel(), nullptr);
    EXPECT_EQ(inspector.protectedBadge(), nullptr);
    ASSERT_NE(inspector.trashButton(), nullptr);
    EXPECT_EQ(inspector.statTitles(), (QStringList{q("占用"), q("文件"), q("子目录")}));
    EXPECT_EQ(inspector.permanentButton(), nullptr) << "permanent deletion is off by default";

    state.setSelectedNode(report);
    EXPECT_EQ(inspector.statTitles(), (QStringList{q("占用"), q("文件"), q("类型")}));
    ASSERT_NE(inspector.trashButton(), nullptr);

    // Deleted through another page while selected here: the next redraw withdraws the buttons.
    report->removeFromParentAdjustingAncestors();
    state.setCurrentNode(root);
    EXPECT_EQ(inspector.trashButton(), nullptr);
    ASSERT_NE(inspector.reasonLabel(), nullptr);

    // A node cut off from its tree has only its bare name: it must never be taken for a file
    // of that name somewhere else.
    state.setSelectedNode(FileNode::makeFile("movie.mov", 9'000'000, 9'000'000, std::nullopt));
    ASSERT_NE(inspector.reasonLabel(), nullptr);
    EXPECT_EQ(inspector.reasonLabel()->text(), q("不是绝对路径"));
    EXPECT_EQ(inspector.trashButton(), nullptr);

    UserDefaults::standard().set("enablePermanentDelete", PlistValue(true));
    state.setSelectedNode(docs);
    ASSERT_NE(inspector.permanentButton(), nullptr);
    inspector.permanentButton()->click();
    ASSERT_NE(inspector.permanentSheet(), nullptr);
    inspector.permanentSheet()->reject();
}

TEST_F(AnalysisTest, DeleteMessageListsPathFiguresAndImpact) {
    auto root = FileNode::makeDirectory("/data");
    auto folder = FileNode::makeDirectory("big");
    root->append(folder);
    folder->size = 5'300'000;
    folder->fileCount = 1234;
    auto file = FileNode::makeFile("a.bin", 5'300'000, 5'300'000, std::nullopt);
    root->append(file);
    DirectoryInfo info;
    info.impact = "影响";
    EXPECT_EQ(InspectorView::deleteMessage(*folder, info),
              q("/data/big\n\n5.3 MB · 1,234 个文件\n\n会连同整个文件夹一起移到废纸篓。\n\n影响"));
    EXPECT_EQ(InspectorView::deleteMessage(*file, info), q("/data/a.bin\n\n5.3 MB · 1 个文件\n\n影响"));
}

TEST_F(AnalysisTest, HeaderGoesBackAndNamesTheCrumbs) {
    test::TempDir dir("qnt-header-");
    const auto root = sampleTree(dir.path());
    const auto docs = root->children[1];
    AnalysisView page(state);
    showTree(root, root, root->children[0]);
    ASSERT_NE(page.header(), nullptr);
    EXPECT_FALSE(page.header()->backButton()->isEnabled()) << "the scan root has no parent";
    ASSERT_EQ(page.header()->crumbButtons().size(), 1u);
    EXPECT_EQ(page.header()->countsLabel()->text(), q("2 项 · 14.3 MB"));

    state.enter(docs);
    ASSERT_EQ(page.header()->crumbButtons().size(), 2u);
    EXPECT_EQ(page.header()->crumbButtons()[1]->text(), q("docs"));
    EXPECT_TRUE(page.header()->backButton()->isEnabled());
    page.header()->crumbButtons()[1]->click();
    EXPECT_EQ(state.selectedNode(), docs) << "the last crumb selects the current directory again";
    page.header()->backButton()->click();
    EXPECT_EQ(state.currentNode(), root);
    EXPECT_EQ(state.selectedNode(), root);

    EXPECT_FALSE(page.banner()->isVisibleTo(&page));

    auto disk = FileNode::makeDirectory("/");
    EXPECT_EQ(AnalysisHeader::label(*disk), q("整块磁盘"));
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
    showTree(root, odd, odd);
    ASSERT_EQ(page.header()->crumbButtons().size(), 2u);
    const QAbstractButton* crumb = page.header()->crumbButtons()[1];
    EXPECT_TRUE(crumb->shortcut().isEmpty()) << crumb->shortcut().toString().toStdString();
    maybeSaveRender(*page.header(), "analysis-crumbs");
}

// Scans a small folder, opens a subfolder by double-clicking its tile, selects a file in the
// list and moves it to a Trash inside the test's own folder through the inspector's alert.
TEST_F(AnalysisTest, ScanEnterSelectAndMoveToTrash) {
    test::TempDir dir("qnt-analysis-");
    const std::string scanned = dir / "scanned";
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
    state.performScan(scanned);
    QTRY_VERIFY_WITH_TIMEOUT(!state.isScanning(), 10000);
    ASSERT_NE(page.treemap(), nullptr);
    QTRY_VERIFY(!page.treemap()->tiles().empty()); // laid out once the new page has its size
    const FileNode::Ptr root = state.rootNode();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 2u);
    const FileNode::Ptr media = root->children[0];
    ASSERT_EQ(media->name, "media");

    const TreemapTile* tile = nullptr;
    for (const auto& t : page.treemap()->tiles()) {
        if (t.node == media) {
            tile = &t;
        }
    }
    ASSERT_NE(tile, nullptr);
    QTest::mouseDClick(page.treemap(), Qt::LeftButton, {}, centreOf(tile->rect));
    ASSERT_EQ(state.currentNode(), media);
    EXPECT_EQ(page.treemap()->node(), media);

    ChildrenList* list = page.childrenList();
    const ModelCheck check(list->model());
    ASSERT_EQ(list->model()->rowCount(), 2);
    const FileNode::Ptr clip = media->children[0];
    ASSERT_EQ(clip->name, "clip.bin");
    const QModelIndex index = list->indexOf(clip.get());
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->listView()->visualRect(index).center());
    ASSERT_EQ(state.selectedNode(), clip);

    const std::int64_t rootBefore = root->size;
    const std::int64_t mediaBefore = media->size;
    ASSERT_NE(page.inspector()->trashButton(), nullptr);
    page.inspector()->trashButton()->click();
    QMessageBox* alert = page.inspector()->deleteConfirm();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().startsWith(qs(clip->path())));
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* b : alert->buttons()) {
        if (alert->buttonRole(b) == QMessageBox::DestructiveRole) {
            confirm = b;
        }
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The result comes back through the event loop: until then the deletion shows as running.
    ASSERT_TRUE(state.isDeleting());
    EXPECT_NE(page.inspector()->spinner(), nullptr);
    ASSERT_NE(page.inspector()->trashButton(), nullptr);
    EXPECT_FALSE(page.inspector()->trashButton()->isEnabled());
    EXPECT_TRUE(page.inspector()->finderButton()->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(media->children.size() == 1u, 10000);
    EXPECT_FALSE(std::filesystem::exists(scanned + "/media/clip.bin"));
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/Trash/files/clip.bin"));
    EXPECT_EQ(media->size, mediaBefore - clip->size);
    EXPECT_EQ(root->size, rootBefore - clip->size);
    EXPECT_EQ(state.currentNode(), media);
    EXPECT_EQ(state.selectedNode(), media);
    EXPECT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->nodeAt(0)->name, "photo.bin");
    EXPECT_EQ(page.header()->countsLabel()->text(), q("1 项 · ") + qs(formattedBytesShort(media->size)));
    EXPECT_EQ(page.treemap()->tiles().size(), 1u);
    EXPECT_FALSE(state.alertMessage().has_value());
    EXPECT_EQ(page.inspector()->spinner(), nullptr);
}

// A name that is not valid UTF-8 reaches the file manager and the Trash with its exact bytes,
// through the inspector's buttons.
TEST_F(AnalysisTest, RevealAndTrashKeepTheNameBytes) {
    test::TempDir dir("qnt-bytes-");
    const std::string scanned = dir / "scanned";
    const std::string name = "clip-\xE9\xFF.bin";
    test::writeFile(scanned + "/" + name, std::string(2'000'000, 'x'));
    test::writeFile(scanned + "/other.bin", std::string(1'000'000, 'y'));
    const std::string dataHome = dir / "data";
    std::filesystem::create_directories(dataHome);
    const test::ScopedEnvironment trashHome("XDG_DATA_HOME", dataHome);
    std::vector<std::string> shown;
    Platform::setFileManagerCall([&shown](const QStringList& uris) {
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
    const FileNode::Ptr clip = state.findNode(scanned + "/" + name);
    ASSERT_TRUE(clip);
    state.setSelectedNode(clip);

    ASSERT_NE(page.inspector()->finderButton(), nullptr);
    page.inspector()->finderButton()->click();
    EXPECT_EQ(shown, std::vector<std::string>{scanned + "/" + name});

    page.inspector()->trashButton()->click();
    QMessageBox* alert = page.inspector()->deleteConfirm();
    ASSERT_NE(alert, nullptr);
    for (QAbstractButton* b : alert->buttons()) {
        if (alert->buttonRole(b) == QMessageBox::DestructiveRole) {
            b->click();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!state.isDeleting(), 10000);
    Platform::setFileManagerCall({});
    EXPECT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    EXPECT_FALSE(std::filesystem::exists(scanned + "/" + name));
    EXPECT_TRUE(std::filesystem::exists(dataHome + "/Trash/files/" + name));
    std::ifstream info(dataHome + "/Trash/info/" + name + ".trashinfo", std::ios::binary);
    ASSERT_TRUE(info.good());
    const QByteArray record = QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(info), {}));
    const qsizetype at = record.indexOf("\nPath=") + 6;
    const QByteArray original = record.mid(at, record.indexOf('\n', at) - at);
    EXPECT_EQ(QByteArray::fromPercentEncoding(original).toStdString(), scanned + "/" + name);
    EXPECT_TRUE(std::filesystem::exists(scanned + "/other.bin"));
}

// A development aid: with QNT_SAVE_RENDERS naming a folder, scans QNT_RENDER_FOLDER (default
// /usr) and saves the analysis page in Simplified Chinese and English.
TEST(AnalysisRenders, SavesThePageAfterARealScan) {
    if (!renderAfterRealScan([](AppState&, RootView& root, const std::string& code) {
            maybeSaveRender(root, ("analysis-" + code).c_str());
        })) {
        GTEST_SKIP() << "QNT_SAVE_RENDERS not set";
    }
}

} // namespace
} // namespace qnt
