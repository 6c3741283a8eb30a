#include "AppTestSupport.h"
#include "OwnMountNamespace.h"
#include "TestSupport.h"
#include "TreeOnDisk.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"
#include "engine/FileSizeCalculator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

// After a move to the Trash, the Trash folders the move used that lie in the scanned folder, made
// by it or reached through a bind mount, are in the tree as the disk holds them: du, find and the
// tree's own sums are the oracles.

namespace qnt {
namespace {

// The real scan, with each folder named "sealed" taken as one the scan could not read (the suite
// runs as root, who can read everything), reported as the scan reports it.
FileNode::Ptr scanSealing(const std::string& root, std::int64_t minFileSize, const ScanCancellation& token,
                          const DiskScanner::ProgressCallback& progress) {
    FileNode::Ptr tree = DiskScanner::scan(root, minFileSize, token, {});
    if (!tree) {
        return tree;
    }
    ScanProgress report;
    std::vector<FileNode::Ptr> stack{tree};
    while (!stack.empty()) {
        const FileNode::Ptr node = stack.back();
        stack.pop_back();
        if (node->isDirectory && node->name == "sealed") {
            node->isUnreadable = true;
            ++report.unreadableDirs;
        }
        stack.insert(stack.end(), node->children.begin(), node->children.end());
    }
    tree->finalizeTree();
    if (progress) {
        progress(report);
    }
    return tree;
}

AppServices servicesWithTrash(const std::string& homeTrash) {
    AppServices s = test::fakeServices();
    s.scanTree = scanSealing;
    s.measureItem = FileSizeCalculator::measure;
    s.deleteItems = [homeTrash](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                const std::optional<std::string>& bundleID, bool allowAdmin) {
        DeletionEnvironment environment;
        environment.trashRoot = homeTrash;
        return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
    };
    return s;
}

class TrashInTree : public test::StateTest {
protected:
    static void scan(AppState& state, const std::string& folder) {
        state.performScan(folder);
        ASSERT_TRUE(test::waitUntil([&] { return !state.isScanning(); }));
        ASSERT_TRUE(state.rootNode());
    }
    static void trash(AppState& state, const std::string& item) {
        const FileNode::Ptr node = state.findNode(item);
        ASSERT_TRUE(node) << item;
        state.trashNode(node, false);
        ASSERT_TRUE(test::waitUntil([&] { return !state.isDeleting(); }));
        ASSERT_FALSE(state.alertMessage().has_value()) << *state.alertMessage();
    }
    // Whether the node at each path shows du's bytes and find's counts, and the whole tree's sums agree.
    static std::string disagreement(const AppState& state, const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            const FileNode::Ptr node = state.findNode(path);
            if (!node) {
                return path + " is not in the tree";
            }
            const std::int64_t folders = test::findCount(path, true);
            const std::int64_t files = test::findCount(path, false);
            const std::int64_t du = test::duBytes(path);
            if (node->size != du || node->dirCount != folders || node->fileCount != files) {
                return path + ": " + std::to_string(node->size) + " bytes, " + std::to_string(node->dirCount) +
                       " folders, " + std::to_string(node->fileCount) + " files; du " + std::to_string(du) + ", find " +
                       std::to_string(folders) + " folders, " + std::to_string(files) + " files";
            }
        }
        return test::sumsThatDisagree(state.rootNode());
    }
};

// A home scanned before its Trash exists, or with it: moving a folder that holds an unreadable
// folder (or none) leaves the Trash's chain of folders in the tree, each counted as find and du
// count it, and the banner and "at least" still count what could not be read, now in the Trash.
TEST_F(TrashInTree, TheHomeTrashTheMoveUsedIsInTheTree) {
    struct Case {
        const char* name;
        bool trashExists;
        bool sealed;
    };
    for (const Case& c :
         {Case{"the move makes the Trash, holding a folder not read", false, true},
          Case{"the move makes the Trash, all read", false, false}, Case{"the Trash was scanned", true, true}}) {
        SCOPED_TRACE(c.name);
        test::TempDir fresh{"qnt-trash-in-tree-"};
        const std::string home = fresh / "home";
        const std::string local = home + "/.local";
        const std::string trashFolder = local + "/share/Trash";
        test::writeFile(home + "/.cache/fonts/index", std::string(8000, 'i'));
        test::writeFile(home + "/.config/app/settings", std::string(3000, 's'));
        test::makeDirs(home + "/tmp");
        test::writeFile(home + "/b/one.bin", std::string(1'500'000, '1'));
        test::writeFile(home + "/b/c/two.bin", std::string(1'200'000, '2'));
        test::writeFile(home + "/b/c/d/small.txt", "small");
        test::makeDirs(home + "/b/e/f");
        test::writeFile(home + "/b/c/" + (c.sealed ? "sealed" : "open") + "/three.bin", std::string(1'000'000, '3'));
        if (c.trashExists) {
            test::writeFile(trashFolder + "/files/old/old.bin", std::string(1'100'000, 'o'));
            test::writeFile(trashFolder + "/info/old.trashinfo", "[Trash Info]\n");
        }
        AppState state(servicesWithTrash(trashFolder));
        scan(state, home);
        ASSERT_EQ(state.lastScanErrors(), c.sealed ? 1 : 0);

        trash(state, home + "/b");
        std::string off;
        EXPECT_TRUE(test::waitUntil([&] {
            off = disagreement(state, {home, local, trashFolder + "/files", trashFolder + "/files/b/c"});
            return off.empty();
        })) << off;
        EXPECT_EQ(state.lastScanErrors(), c.sealed ? 1 : 0);
        EXPECT_EQ(state.rootNode()->holdsUnreadContent, c.sealed);
        if (const FileNode::Ptr node = state.findNode(local)) {
            EXPECT_EQ(node->holdsUnreadContent, c.sealed);
        }
    }
}

// A memory file system mounted inside the scanned folder: a folder moved from it goes to the Trash
// at the top of that mount, which the move makes there and which is then in the tree whole.
TEST_F(TrashInTree, AMountsOwnTrashMadeInsideTheScannedFolderIsInTheTree) {
    if (!test::inOwnMountNamespace()) {
        return;
    }
    test::TempDir fresh{"qnt-trash-mount-"};
    const std::string scanned = fresh / "scanned";
    const std::string volume = scanned + "/vol";
    test::makeDirs(volume);
    test::writeFile(scanned + "/keep.bin", std::string(1'000'000, 'k'));
    const test::Mounted memory("tmpfs", volume, "tmpfs", 0);
    if (!memory.reason().empty()) {
        test::skipTest(memory.reason());
        return;
    }
    test::writeFile(volume + "/b/one.bin", std::string(1'300'000, '1'));
    test::writeFile(volume + "/b/c/two.bin", std::string(20'000, '2'));
    test::makeDirs(volume + "/b/d/e");
    AppState state(servicesWithTrash(fresh / "home-trash"));
    scan(state, scanned);
    trash(state, volume + "/b");
    const std::string mountTrash = volume + "/.Trash-" + std::to_string(::getuid());
    std::string off;
    EXPECT_TRUE(test::waitUntil([&] {
        off = disagreement(state, {scanned, volume, mountTrash, mountTrash + "/files/b"});
        return off.empty();
    })) << off;
}

// The home trash lies outside the scanned folder, which shows it through a bind mount of the
// home's data folder: what the move put there is counted where the tree reaches it.
TEST_F(TrashInTree, ATrashReachedThroughABindMountIsMeasuredWhereTheTreeShowsIt) {
    if (!test::inOwnMountNamespace()) {
        return;
    }
    test::TempDir fresh{"qnt-trash-bind-"};
    const std::string data = fresh / "home/.local/share";
    const std::string scanned = fresh / "scanned";
    const std::string view = scanned + "/view";
    test::writeFile(data + "/Trash/files/old.bin", std::string(1'100'000, 'o'));
    test::writeFile(data + "/Trash/info/old.bin.trashinfo", "[Trash Info]\n");
    test::writeFile(scanned + "/b/one.bin", std::string(1'400'000, '1'));
    test::writeFile(scanned + "/b/c/two.bin", std::string(1'200'000, '2'));
    test::writeFile(scanned + "/b/c/small.txt", "small");
    test::makeDirs(view);
    const test::Mounted bind(data.c_str(), view, nullptr, MS_BIND);
    if (!bind.reason().empty()) {
        test::skipTest(bind.reason());
        return;
    }
    AppState state(servicesWithTrash(data + "/Trash"));
    scan(state, scanned);
    trash(state, scanned + "/b");
    std::string off;
    EXPECT_TRUE(test::waitUntil([&] {
        off = disagreement(state, {scanned, view, view + "/Trash/files/b"});
        return off.empty();
    })) << off;
}

} // namespace
} // namespace qnt
