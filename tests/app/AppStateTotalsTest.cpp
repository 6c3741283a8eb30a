#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "engine/FileSizeCalculator.h"
#include "l10n/Formatters.h"
#include "services/LeftoverFinder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// What the state promises and reports of a deletion, against what du then sees go, on real files
// whose names share their blocks.

namespace qnt {
namespace {

namespace fs = std::filesystem;

class TotalsOnDisk : public test::StateTest {
protected:
    test::TempDir dir{"qnt-totals-"};
    std::string disk = dir / "disk";
    std::string home = dir / "home";

    AppServices services() {
        AppServices s = test::fakeServices();
        s.measureItem = FileSizeCalculator::measure;
        s.findLeftovers = [home = home](const InstalledApp& app) { return LeftoverFinder::find(app, home); };
        // The real deletion, with its Trash inside the test's folder, so that du over the folder
        // sees what a move to the Trash keeps.
        s.deleteItems = [trash = dir / "Trash"](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                                const std::optional<std::string>& bundleID, bool allowAdmin) {
            DeletionEnvironment environment;
            environment.trashRoot = trash;
            return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
        };
        return s;
    }
    static bool finished(AppState& state) {
        return test::waitUntil([&] { return !state.isDeleting(); });
    }
    static std::string notice(const AppState& state) {
        return state.toast() ? state.toast()->text : std::string("(no notice)");
    }
    std::int64_t du() const { return test::duBytes(dir.path()); }
    void link(const std::string& from, const std::string& to) {
        test::makeDirs(fs::path(to).parent_path().string());
        ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << to;
    }
};

// A file of the application shares its blocks with one in its cache: the uninstall frees them
// once, and cleaning up the cache alone frees none of them.
TEST_F(TotalsOnDisk, NamesOfOneFileAcrossTheBundleAndALeftover) {
    for (const bool withBundle : {false, true}) {
        SCOPED_TRACE(withBundle ? "uninstall" : "clean-up");
        test::TempDir fresh{"qnt-totals-app-"};
        home = fresh / "home";
        const std::string bundle = fresh / "Apps/Tool.app";
        const std::string cache = home + "/Library/Caches/com.example.tool";
        test::writeFile(bundle + "/Contents/Resources/data.bin", std::string(2'000'000, 'd'));
        test::writeFile(bundle + "/Contents/MacOS/Tool", std::string(3'000'000, 't'));
        link(bundle + "/Contents/Resources/data.bin", cache + "/data.bin");
        test::writeFile(cache + "/own.bin", std::string(1'000'000, 'o'));
        InstalledApp app;
        app.url = bundle;
        app.bundleID = "com.example.tool";
        app.name = "Tool";

        AppState state(services());
        state.selectApp(app);
        ASSERT_TRUE(test::waitUntil([&] { return !state.leftoversLoading(); }));
        ASSERT_GE(state.leftovers().size(), 2u);
        if (withBundle) {
            state.selectAllLeftovers();
        } else {
            state.setSelectedLeftoverIDs({cache});
        }
        const std::int64_t promised = state.selectedLeftoverBytes();
        const std::int64_t before = test::duBytes(fresh.path());
        state.deleteSelectedLeftovers(app, true);
        ASSERT_TRUE(finished(state));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        const std::int64_t dropped = before - test::duBytes(fresh.path());
        EXPECT_EQ(promised, dropped);
        EXPECT_EQ(notice(state), "已永久删除：约 " + formattedBytesShort(dropped));
    }
}

// Two caches of a System Data location share a file: deleting both frees it once.
TEST_F(TotalsOnDisk, NamesOfOneFileAcrossTwoCleanupItems) {
    test::writeFile(disk + "/Caches/one/shared.bin", std::string(2'500'000, 's'));
    test::writeFile(disk + "/Caches/one/own.bin", std::string(1'000'000, 'o'));
    link(disk + "/Caches/one/shared.bin", disk + "/Caches/two/shared.bin");
    test::writeFile(disk + "/Caches/two/own.bin", std::string(1'000'000, 't'));
    AppState state(services());
    const std::int64_t before = du();
    std::vector<DeletionRequest> listed;
    for (const std::string& item : {disk + "/Caches/one", disk + "/Caches/two"}) {
        listed.push_back({item, ItemIdentity::atPath(item).value_or(ItemIdentity{}), std::nullopt});
    }
    ASSERT_TRUE(state.deleteSystemDataItems(listed, true, [](const std::set<std::string>&) {}));
    ASSERT_TRUE(finished(state));
    ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    EXPECT_EQ(notice(state), "已永久删除：约 " + formattedBytesShort(before - du()));
}

// Three names of one file in the scanned folder: one moved to the Trash keeps the blocks when the
// other two are deleted for good.
TEST_F(TotalsOnDisk, ANameInTheTrashKeepsTheBlocks) {
    test::writeFile(disk + "/a/big.bin", std::string(3'000'000, 'b'));
    link(disk + "/a/big.bin", disk + "/b/big.bin");
    link(disk + "/a/big.bin", disk + "/c/big.bin");
    ScanCancellation token;
    const FileNode::Ptr root = DiskScanner::scan(disk, 1, token, {});
    ASSERT_TRUE(root);
    AppState state(services());
    state.setRootNode(root);
    state.setCurrentNode(root);
    const auto shown = [&] { return root->collectFiles(1'000'000); };
    ASSERT_EQ(shown().size(), 1u);

    state.trashNode(shown().front(), false);
    ASSERT_TRUE(finished(state));
    EXPECT_EQ(notice(state), "已移到废纸篓：约 0 B，清空废纸篓后释放");
    for (int name = 2; name <= 3; ++name) {
        SCOPED_TRACE(name);
        ASSERT_EQ(shown().size(), 1u) << "the next name shows the file";
        const std::int64_t before = du();
        state.deleteFileNodes(shown(), true, {});
        ASSERT_TRUE(finished(state));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        EXPECT_EQ(before - du(), 0);
        EXPECT_EQ(notice(state), "已永久删除：约 0 B");
    }
    EXPECT_EQ(root->size, test::duBytes(disk));
}

// A permanent deletion that removed only part of a folder: the folder and its ancestors show what
// is left, and the deleted part's nodes leave the tree.
TEST_F(TotalsOnDisk, AFolderDeletedInPartShowsWhatRemains) {
    test::writeFile(disk + "/keep.bin", std::string(1'500'000, 'k'));
    test::writeFile(disk + "/doomed/big.bin", std::string(2'000'000, 'b'));
    test::writeFile(disk + "/doomed/left.bin", std::string(1'500'000, 'l'));
    test::writeFile(disk + "/doomed/small.txt", std::string(100, 's'));
    test::writeFile(disk + "/doomed/inner/more.bin", std::string(800'000, 'm'));
    ScanCancellation token;
    const FileNode::Ptr root = DiskScanner::scan(disk, 1'000'000, token, {});
    ASSERT_TRUE(root);
    FileNode::Ptr doomed;
    for (const auto& child : root->children) {
        doomed = child->name == "doomed" ? child : doomed;
    }
    ASSERT_TRUE(doomed);
    ASSERT_EQ(doomed->fileCount, 4);

    AppServices s = services();
    // What a removal stopped half-way leaves: the first file and the inner folder went.
    s.deleteItems = [&](const std::vector<DeletionRequest>& requests, DeletionMode, const std::optional<std::string>&,
                        bool) {
        fs::remove(disk + "/doomed/big.bin");
        fs::remove(disk + "/doomed/small.txt");
        fs::remove_all(disk + "/doomed/inner");
        DeletionOutcome outcome{requests.front().url, false, std::nullopt, std::string("文件夹只删除了一部分：…")};
        outcome.removedInPart = true;
        return std::vector<DeletionOutcome>{outcome};
    };
    AppState state(s);
    state.setRootNode(root);
    state.setCurrentNode(root);
    state.trashNode(doomed, true);
    ASSERT_TRUE(finished(state));
    EXPECT_EQ(state.alertMessage(), std::optional<std::string>("文件夹只删除了一部分：…"));
    ASSERT_TRUE(test::waitUntil([&] { return doomed->fileCount == 1; }));
    EXPECT_EQ(doomed->size, test::duBytes(disk + "/doomed"));
    EXPECT_EQ(root->size, test::duBytes(disk));
    EXPECT_EQ(root->fileCount, 2);
    EXPECT_EQ(root->dirCount, 1);
    ASSERT_EQ(doomed->children.size(), 1u);
    EXPECT_EQ(doomed->children.front()->name, "left.bin");
    EXPECT_EQ(doomed->parent.lock(), root);
}

// A folder the scan could not read goes with what it held: the notice says "at least".
TEST_F(TotalsOnDisk, AFolderThatCouldNotBeReadIsAtLeastItsOwnEntry) {
    for (const bool permanent : {false, true}) {
        auto root = FileNode::makeDirectory(disk);
        auto locked = FileNode::makeDirectory("locked");
        locked->isUnreadable = true;
        locked->ownSize = 4096;
        root->append(locked);
        root->finalizeTree();
        AppServices s = services();
        s.deleteItems = [](const std::vector<DeletionRequest>& requests, DeletionMode,
                           const std::optional<std::string>&, bool) {
            return std::vector<DeletionOutcome>{{requests.front().url, true, std::nullopt, std::nullopt}};
        };
        AppState state(s);
        state.setRootNode(root);
        state.trashNode(locked, permanent);
        ASSERT_TRUE(finished(state));
        EXPECT_EQ(notice(state), permanent ? "已永久删除：至少 4 KB" : "已移到废纸篓：至少 4 KB，清空废纸篓后释放");
    }
}

} // namespace
} // namespace qnt
