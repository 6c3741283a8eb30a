#include "model/FileNode.h"
#include "model/FileNodeHardLinks.h"

#include "TestSupport.h"
#include "TreeOnDisk.h"
#include "engine/DiskScanner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What appeared on the disk inside a scanned folder (an item moved into a folder of it) taken into
// its tree: the tree is then what a fresh scan of the folder finds, a file with several names
// counted once, and it goes on following later deletions of the other names.

namespace qnt {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kThreshold = 1'000'000;

// keep/one.bin and keep/shared.txt each have a second name in moved/; moved/inner holds two names
// of one file; moved/own.bin has one name; trash/ is where items are moved to.
void makeFolder(const std::string& top) {
    test::writeFile(top + "/keep/one.bin", std::string(1'500'000, '1'));
    test::writeFile(top + "/keep/shared.txt", std::string(60'000, 's'));
    test::writeFile(top + "/moved/own.bin", std::string(1'200'000, 'o'));
    test::writeFile(top + "/moved/small.txt", "small");
    test::writeFile(top + "/moved/inner/two.bin", std::string(1'100'000, '2'));
    test::makeDirs(top + "/trash");
    for (const auto& [from, to] :
         {std::pair{"keep/one.bin", "moved/one.bin"}, std::pair{"keep/shared.txt", "moved/shared.txt"},
          std::pair{"moved/inner/two.bin", "moved/inner/two-again.bin"}}) {
        ASSERT_EQ(::link((top + "/" + from).c_str(), (top + "/" + to).c_str()), 0) << to;
    }
}

FileNode::Ptr scanned(const std::string& path) {
    const ScanCancellation never;
    return DiskScanner::scan(path, kThreshold, never, {});
}

FileNode::Ptr nodeAt(const FileNode::Ptr& root, const std::string& relative) {
    FileNode::Ptr node = root;
    for (const auto& part : fs::path(relative)) {
        FileNode::Ptr next;
        for (const auto& child : node->children) {
            next = child->name == part.string() ? child : next;
        }
        if (!next) {
            return nullptr;
        }
        node = next;
    }
    return node;
}

// What a deletion of the name at relative does to the tree: its node leaves, or, folded into its
// folder, the record lets the name go.
void takeOut(const FileNode::Ptr& root, const std::string& relative, FileNode::Removal how) {
    if (const FileNode::Ptr node = nodeAt(root, relative)) {
        node->removeFromParentAdjustingAncestors(how);
        return;
    }
    struct stat status {};
    ASSERT_EQ(::lstat((root->name + "/" + relative).c_str(), &status), 0) << relative;
    const FileNode::Ptr folder = nodeAt(root, fs::path(relative).parent_path().string());
    ASSERT_TRUE(folder && root->hardLinks) << relative;
    EXPECT_TRUE(root->hardLinks->foldedNameGone(*folder, FileIdentity::of(status), how == FileNode::Removal::toTrash))
        << relative;
}

FileNode::FoundFile found(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    FileNode::FoundFile file;
    file.name = fs::path(path).filename().string();
    file.kind = S_ISLNK(status.st_mode) ? FileNode::FoundFile::Kind::link : FileNode::FoundFile::Kind::regular;
    file.size = static_cast<std::int64_t>(status.st_blocks) * 512;
    file.logicalSize = status.st_size;
    file.identity = FileIdentity::of(status);
    file.links = status.st_nlink;
    return file;
}

TEST(FileNodeAdoptTest, WhatAMoveBroughtIntoTheTreeIsCountedAsAFreshScanCountsIt) {
    const struct Case {
        const char* name;
        const char* moved;                  // relative to the folder; moved into trash/
        std::vector<const char*> goneFirst; // deleted for good before the move
    } cases[] = {
        {"a folder with names of files counted outside it", "moved", {}},
        {"a folder with the last names of its files", "moved", {"keep/one.bin", "keep/shared.txt"}},
        {"a large file with a name left outside", "moved/one.bin", {}},
        {"a large file with its last name", "moved/one.bin", {"keep/one.bin"}},
        {"a small file with a name left outside", "moved/shared.txt", {}},
        {"a file with one name", "moved/own.bin", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir{"qnt-adopt-"};
        const std::string top = dir / "top";
        makeFolder(top);
        const FileNode::Ptr tree = scanned(top);
        ASSERT_TRUE(tree && tree->hardLinks);
        for (const char* gone : c.goneFirst) {
            takeOut(tree, gone, FileNode::Removal::permanent);
            ASSERT_EQ(::unlink((top + "/" + gone).c_str()), 0) << gone;
        }
        ASSERT_EQ(test::differenceFromDisk(tree, std::nullopt, kThreshold), "");

        const std::string name = fs::path(c.moved).filename().string();
        takeOut(tree, c.moved, FileNode::Removal::toTrash);
        ASSERT_EQ(::rename((top + "/" + c.moved).c_str(), (top + "/trash/" + name).c_str()), 0);
        const FileNode::Ptr trash = nodeAt(tree, "trash");
        if (fs::is_directory(top + "/trash/" + name)) {
            trash->adoptAdjustingAncestors(FileNode::asEntry(scanned(top + "/trash/" + name), name));
        } else {
            trash->adoptFilesAdjustingAncestors({found(top + "/trash/" + name)}, kThreshold);
        }
        EXPECT_EQ(test::differenceFromDisk(tree, std::nullopt, kThreshold), "");

        // The names taken in are names of their files like any other: deleting the others for
        // good leaves the blocks with them.
        for (const char* other : {"keep/one.bin", "keep/shared.txt"}) {
            if (fs::exists(top + "/" + other)) {
                takeOut(tree, other, FileNode::Removal::permanent);
                ASSERT_EQ(::unlink((top + "/" + other).c_str()), 0) << other;
                EXPECT_EQ(test::differenceFromDisk(tree, std::nullopt, kThreshold), "") << "after deleting " << other;
            }
        }
    }
}

// Many files at once, as a move of many items brings them and their records: given in any order,
// with a name the folder shows already and one that comes twice, made ready on another thread and
// taken in together, the folder is what a fresh scan finds, its children in their order.
TEST(FileNodeAdoptTest, FilesTakenInTogetherAreWhatAFreshScanFinds) {
    test::TempDir dir;
    const std::string top = dir.path();
    test::writeFile(top + "/trash/already.bin", std::string(1'300'000, 'a'));
    const FileNode::Ptr tree = scanned(top);
    ASSERT_TRUE(tree);
    const FileNode::Ptr trash = nodeAt(tree, "trash");
    ASSERT_TRUE(trash);
    std::vector<FileNode::FoundFile> arrived;
    for (const auto& [name, size] :
         {std::pair{"b-mid.bin", 2'000'000}, std::pair{"a-small.txt", 10}, std::pair{"c-large.bin", 3'000'000},
          std::pair{"d-mid.bin", 2'000'000}, std::pair{"e-tiny.txt", 20}}) {
        test::writeFile(top + "/trash/" + name, std::string(static_cast<std::size_t>(size), 'x'));
        arrived.push_back(found(top + "/trash/" + name));
    }
    arrived.push_back(found(top + "/trash/already.bin")); // shown already
    FileNode::FoundFile twice = arrived.front();
    twice.size = 9'000'000; // the second of one name is left out, whatever it says
    arrived.push_back(twice);

    FileNode::FoundFiles ready;
    std::thread([&] { ready = FileNode::madeAhead(arrived, kThreshold); }).join();
    trash->adoptFilesAdjustingAncestors(ready);

    EXPECT_EQ(test::differenceFromDisk(tree, std::nullopt, kThreshold), "");
    std::vector<std::string> names;
    for (const auto& child : trash->children) {
        names.push_back(child->name);
        EXPECT_EQ(child->parent.lock(), trash);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"c-large.bin", "b-mid.bin", "d-mid.bin", "already.bin"}));
}

} // namespace
} // namespace qnt
