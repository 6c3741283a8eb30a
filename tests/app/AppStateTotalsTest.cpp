#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "engine/FileSizeCalculator.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "services/LeftoverFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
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

// A folder deleted in part holds names of files that have others elsewhere: what is measured again
// counts each file's blocks once in the whole tree, wherever the scan or the deletion left them,
// and what the tree records of them keeps the figures right as the rest is deleted.
TEST_F(TotalsOnDisk, AFolderDeletedInPartCountsSharedFilesOnce) {
    // The scan charges a file to whichever of its names it meets first: each case names the
    // folder to delete in part by the role its name plays, once the scan has said which that is.
    enum class Doomed { notCounting, counting };
    enum class Goes { nothing, name, itsFolder }; // of the doomed folder's name of the shared file
    struct Case {
        const char* label;
        Doomed doomed;
        Goes goes;
        bool secondNameHere; // the doomed folder holds a second name of it, which stays
    };
    const Case cases[] = {
        {"the counted name lies outside, the name inside stays", Doomed::notCounting, Goes::nothing, false},
        {"the counted name lies outside, the name inside goes", Doomed::notCounting, Goes::name, false},
        {"the counted name lies inside and stays", Doomed::counting, Goes::nothing, false},
        {"the counted name goes, the one outside stays", Doomed::counting, Goes::name, false},
        {"the counted name's folder goes, the one outside stays", Doomed::counting, Goes::itsFolder, false},
        {"the counted name goes, another name inside stays", Doomed::counting, Goes::name, true},
        {"the counted name's folder goes, another name inside stays", Doomed::counting, Goes::itsFolder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir fresh{"qnt-totals-part-"};
        const std::string root = fresh / "disk";
        test::writeFile(root + "/a/sub/big.bin", std::string(3'000'000, 'b'));
        link(root + "/a/sub/big.bin", root + "/b/sub/big.bin");
        for (const char* folder : {"a", "b"}) {
            test::writeFile(root + "/" + folder + "/gone.bin", std::string(1'200'000, 'g'));
            test::writeFile(root + "/" + folder + "/kept.bin", std::string(1'100'000, 'k'));
        }
        ScanCancellation token;
        const FileNode::Ptr tree = DiskScanner::scan(root, 1'000'000, token, {});
        ASSERT_TRUE(tree);
        ASSERT_EQ(tree->size, test::duBytes(root));
        FileNode::Ptr counting;
        FileNode::Ptr other;
        for (const auto& folder : tree->children) {
            bool shows = false;
            for (const auto& sub : folder->children) {
                shows = shows || (sub->isDirectory && !sub->children.empty());
            }
            (shows ? counting : other) = folder;
        }
        ASSERT_TRUE(counting && other);
        const FileNode::Ptr doomed = c.doomed == Doomed::counting ? counting : other;
        const std::string folder = root + "/" + doomed->name;
        if (c.secondNameHere) {
            // Made after the scan: the tree does not know it, the measure finds it.
            link(folder + "/sub/big.bin", folder + "/again.bin");
        }

        AppServices s = services();
        bool first = true;
        s.deleteItems = [&, real = s.deleteItems](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                                  const std::optional<std::string>& bundleID, bool allowAdmin) {
            if (!std::exchange(first, false)) {
                return real(requests, mode, bundleID, allowAdmin);
            }
            fs::remove(folder + "/gone.bin");
            if (c.goes == Goes::name) {
                fs::remove(folder + "/sub/big.bin");
            } else if (c.goes == Goes::itsFolder) {
                fs::remove_all(folder + "/sub");
            }
            DeletionOutcome outcome{requests.front().url, false, std::nullopt, std::string("文件夹只删除了一部分：…")};
            outcome.removedInPart = true;
            return std::vector<DeletionOutcome>{outcome};
        };
        AppState state(s);
        state.setRootNode(tree);
        state.setCurrentNode(tree);
        // Each name a file, as find counts them.
        const auto names = [](const std::string& path) {
            std::int64_t count = 0;
            for (const auto& entry : fs::recursive_directory_iterator(path)) {
                count += entry.is_regular_file() ? 1 : 0;
            }
            return count;
        };
        state.trashNode(doomed, true);
        ASSERT_TRUE(finished(state));
        ASSERT_TRUE(test::waitUntil([&] { return doomed->fileCount == names(folder); }));
        EXPECT_EQ(tree->size, test::duBytes(root)) << "the tree against du";
        EXPECT_EQ(tree->fileCount, names(root));

        state.setAlertMessage(std::nullopt);
        for (const FileNode::Ptr& next : {doomed, doomed == counting ? other : counting}) {
            const std::int64_t before = test::duBytes(root);
            state.trashNode(next, true);
            ASSERT_TRUE(finished(state));
            ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
            EXPECT_EQ(tree->size, test::duBytes(root)) << next->name;
            EXPECT_EQ(notice(state), "已永久删除：约 " + formattedBytesShort(before - test::duBytes(root)))
                << next->name;
        }
    }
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

// The Trash lies inside the scanned folder (a scan of the home holds ~/.local/share/Trash): what
// is moved there stays on the disk and in the tree, as a folder deleted in part does, so that every
// total still equals du. A Trash the scan did not meet counts in the folder above it.
TEST_F(TotalsOnDisk, AMoveIntoATrashTheTreeHoldsStaysInTheTotals) {
    for (const bool trashScanned : {true, false}) {
        SCOPED_TRACE(trashScanned ? "the Trash was scanned" : "the move makes the Trash");
        test::TempDir fresh{"qnt-totals-trash-"};
        const std::string scanned = fresh / "home";
        const std::string local = scanned + "/.local";
        const std::string trashFolder = local + "/share/Trash";
        test::writeFile(scanned + "/copies/a.bin", std::string(2'500'000, 'a'));
        test::writeFile(scanned + "/copies/b.bin", std::string(2'600'000, 'b'));
        test::writeFile(scanned + "/pictures/album/x.bin", std::string(1'200'000, 'x'));
        test::writeFile(scanned + "/pictures/album/small.txt", "small");
        test::writeFile(scanned + "/keep.bin", std::string(1'000'000, 'k'));
        test::writeFile(scanned + "/.cache/thumbnails/large/t.png", std::string(1'300'000, 't'));
        test::writeFile(scanned + "/Library/Caches/com.example.tool/own.bin", std::string(1'400'000, 'c'));
        if (trashScanned) {
            test::writeFile(trashFolder + "/files/old.bin", std::string(1'100'000, 'o'));
            test::writeFile(trashFolder + "/info/old.bin.trashinfo", "[Trash Info]\n");
        } else {
            test::writeFile(local + "/share/applications/tool.desktop", "[Desktop Entry]\n");
        }
        ScanCancellation token;
        const FileNode::Ptr root = DiskScanner::scan(scanned, 1'000'000, token, {});
        ASSERT_TRUE(root);
        ASSERT_EQ(root->size, test::duBytes(scanned));
        home = scanned;
        AppServices s = services();
        s.deleteItems = [trashFolder](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                      const std::optional<std::string>& bundleID, bool allowAdmin) {
            DeletionEnvironment environment;
            environment.trashRoot = trashFolder;
            return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
        };
        AppState state(s);
        state.setRootNode(root);
        state.setCurrentNode(root);
        const auto node = [&](const std::string& path) { return state.findNode(path); };
        const auto agrees = [&] {
            return root->size == test::duBytes(scanned) && node(local) && node(local)->size == test::duBytes(local);
        };

        state.deleteFileNodes({node(scanned + "/copies/a.bin"), node(scanned + "/copies/b.bin")}, false);
        ASSERT_TRUE(finished(state));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        EXPECT_TRUE(test::waitUntil(agrees)) << root->size << " against du " << test::duBytes(scanned);

        state.trashNode(node(scanned + "/pictures/album"), false);
        ASSERT_TRUE(finished(state));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        EXPECT_TRUE(test::waitUntil(agrees)) << root->size << " against du " << test::duBytes(scanned);

        // The clean-ups of the other pages move into the same Trash: what they took leaves the
        // tree, the folder shown goes up from one that went, and the Trash stays counted.
        const std::string thumbnails = scanned + "/.cache/thumbnails";
        state.setCurrentNode(node(thumbnails + "/large"));
        ASSERT_TRUE(state.deleteSystemDataItems(
            {{thumbnails, ItemIdentity::atPath(thumbnails).value_or(ItemIdentity{}), std::nullopt}}, false, {}));
        ASSERT_TRUE(finished(state));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        EXPECT_FALSE(node(thumbnails));
        EXPECT_EQ(state.currentNode(), node(scanned + "/.cache"));
        EXPECT_TRUE(test::waitUntil(agrees)) << root->size << " against du " << test::duBytes(scanned);

        const std::string leftover = scanned + "/Library/Caches/com.example.tool";
        InstalledApp app;
        app.url = fresh / "Apps/Tool.app";
        app.bundleID = "com.example.tool";
        app.name = "Tool";
        state.selectApp(app);
        ASSERT_TRUE(test::waitUntil([&] { return !state.leftoversLoading(); }));
        state.setSelectedLeftoverIDs({leftover});
        ASSERT_EQ(state.selectedLeftoverItems().size(), 1u);
        state.deleteSelectedLeftovers(app, false);
        ASSERT_TRUE(finished(state));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
        EXPECT_FALSE(node(leftover));
        EXPECT_TRUE(test::waitUntil(agrees)) << root->size << " against du " << test::duBytes(scanned);

        std::int64_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(scanned)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(root->fileCount, files) << "each file and its Trash record";
    }
}

// The banner counts the folders whose content could not be read that the tree still holds: a
// deletion of one, of a folder holding one, and a folder deleted in part whose unreadable folder
// went all take theirs off. As root every folder can be read: the scan's finding is set by hand.
TEST_F(TotalsOnDisk, TheBannerCountsTheUnreadableFoldersLeftInTheTree) {
    for (const char* folder : {"locked", "holder/deep", "doomed/gone", "doomed/stays"}) {
        test::writeFile(disk + "/" + folder + "/a.txt", "a");
    }
    test::writeFile(disk + "/doomed/kept.bin", std::string(1'100'000, 'k'));
    AppServices s = services();
    s.scanTree = [this](const std::string& root, std::int64_t minFileSize, const ScanCancellation& token,
                        const DiskScanner::ProgressCallback& progress) {
        FileNode::Ptr tree = DiskScanner::scan(root, minFileSize, token, {});
        std::int64_t unreadable = 0;
        for (const char* path : {"/locked", "/holder/deep", "/doomed/gone", "/doomed/stays"}) {
            const std::string full = disk + path;
            for (FileNode::Ptr node = tree; node;) {
                if (node->path() == full) {
                    node->isUnreadable = true;
                    ++unreadable;
                    break;
                }
                const auto next = std::find_if(node->children.begin(), node->children.end(), [&](const auto& child) {
                    return PathUtils::isSameOrBelow(full, child->path());
                });
                node = next == node->children.end() ? nullptr : *next;
            }
        }
        tree->finalizeTree();
        ScanProgress report;
        report.unreadableDirs = unreadable;
        progress(report);
        return tree;
    };
    // What a removal stopped half-way leaves: "gone" went, "stays" did not.
    s.deleteItems = [&, real = s.deleteItems](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                              const std::optional<std::string>& bundleID, bool allowAdmin) {
        if (requests.front().url != disk + "/doomed") {
            return real(requests, mode, bundleID, allowAdmin);
        }
        fs::remove_all(disk + "/doomed/gone");
        DeletionOutcome outcome{requests.front().url, false, std::nullopt, std::string("文件夹只删除了一部分：…")};
        outcome.removedInPart = true;
        return std::vector<DeletionOutcome>{outcome};
    };
    AppState state(s);
    state.performScan(disk);
    ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
    ASSERT_EQ(state.lastScanErrors(), 4);

    state.trashNode(state.findNode(disk + "/locked"), true);
    ASSERT_TRUE(finished(state));
    EXPECT_EQ(state.lastScanErrors(), 3);
    state.trashNode(state.findNode(disk + "/holder"), false);
    ASSERT_TRUE(finished(state));
    EXPECT_EQ(state.lastScanErrors(), 2);
    state.trashNode(state.findNode(disk + "/doomed"), true);
    ASSERT_TRUE(finished(state));
    EXPECT_TRUE(test::waitUntil([&] { return state.lastScanErrors() == 1; })) << state.lastScanErrors();
    EXPECT_EQ(state.findNode(disk + "/doomed/gone"), nullptr);
    EXPECT_NE(state.findNode(disk + "/doomed/stays"), nullptr);
}

} // namespace
} // namespace qnt
