#include "model/FileNode.h"

#include "FreshDefaults.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using Ptr = FileNode::Ptr;

Ptr dir(const std::string& name, std::int64_t ownSize = 0, std::int64_t ownFiles = 0) {
    auto node = FileNode::makeDirectory(name);
    node->ownSize = ownSize;
    node->ownFileCount = ownFiles;
    node->smallFileCount = ownFiles;
    return node;
}

Ptr file(const std::string& name, std::int64_t size) {
    return FileNode::makeFile(name, size, size, std::nullopt);
}

std::vector<std::string> names(const std::vector<Ptr>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) {
        out.push_back(n->name);
    }
    return out;
}

// /home/u  (own 4096, 2 folded files)
//   docs/  (own 4096)  -> big.iso 5000, b/ (own 100, 1 folded) -> c.txt 10
//   empty/ (own 4096)
//   top.mov 7000
struct Sample {
    Ptr root = dir("/home/u", 4096, 2);
    Ptr docs = dir("docs", 4096);
    Ptr b = dir("b", 100, 1);
    Ptr empty = dir("empty", 4096);
    Ptr iso = file("big.iso", 5000);
    Ptr txt = file("c.txt", 10);
    Ptr mov = file("top.mov", 7000);
    Sample() {
        root->append(docs);
        root->append(empty);
        root->append(mov);
        docs->append(b);
        docs->append(iso);
        b->append(txt);
        root->finalizeTree();
    }
};

TEST(FileNodeTest, FinalizeComputesTotalsOfEveryDirectory) {
    Sample s;
    struct Row {
        Ptr node;
        std::int64_t size, files, dirs;
    };
    const std::vector<Row> rows{
        {s.b, 110, 2, 0},      {s.docs, 4096 + 110 + 5000, 3, 1},
        {s.empty, 4096, 0, 0}, {s.root, 4096 + 9206 + 4096 + 7000, 2 + 3 + 0 + 1, 3},
        {s.txt, 10, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.node->name);
        EXPECT_EQ(row.node->size, row.size);
        EXPECT_EQ(row.node->fileCount, row.files);
        EXPECT_EQ(row.node->dirCount, row.dirs);
    }
    EXPECT_EQ(names(s.root->children), (std::vector<std::string>{"docs", "top.mov", "empty"}));
    EXPECT_EQ(names(s.docs->children), (std::vector<std::string>{"big.iso", "b"}));
}

TEST(FileNodeTest, FinalizeIsIdempotentAndClampsFileNodes) {
    Sample s;
    auto odd = FileNode::makeFile("odd", -5, 0, std::nullopt);
    odd->fileCount = 0;
    s.b->append(odd);
    s.root->finalizeTree();
    const auto first = std::vector{s.root->size, s.root->fileCount, s.root->dirCount, s.docs->size};
    const auto order = names(s.root->children);
    s.root->finalizeTree();
    EXPECT_EQ((std::vector{s.root->size, s.root->fileCount, s.root->dirCount, s.docs->size}), first);
    EXPECT_EQ(names(s.root->children), order);
    EXPECT_EQ(odd->size, 0);
    EXPECT_EQ(odd->fileCount, 1);
}

TEST(FileNodeTest, EqualSizesSortByFinderNameAndStayStable) {
    auto root = dir("/r");
    for (const char* n : {"a10", "B", "a2", "small", "a"}) {
        root->append(file(n, std::string(n) == "small" ? 1 : 50));
    }
    // Two nodes with one name (only possible when built by hand) keep their order.
    auto twinA = dir("twin");
    auto twinB = dir("twin");
    root->append(twinA);
    root->append(twinB);
    twinA->ownSize = twinB->ownSize = 50;
    root->finalizeTree();
    EXPECT_EQ(names(root->children), (std::vector<std::string>{"a", "a2", "a10", "B", "twin", "twin", "small"}));
    EXPECT_EQ(root->children[4], twinA);
}

TEST(FileNodeTest, DetachAdjustsEveryAncestor) {
    Sample s;
    const auto rootSize = s.root->size;
    const auto docsSize = s.docs->size;
    s.txt->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.b->size, 100);
    EXPECT_EQ(s.b->fileCount, 1);
    EXPECT_EQ(s.docs->size, docsSize - 10);
    EXPECT_EQ(s.root->size, rootSize - 10);
    EXPECT_EQ(s.root->fileCount, 5);
    EXPECT_TRUE(s.b->children.empty());
    EXPECT_TRUE(s.txt->parent.expired());
    EXPECT_EQ(s.txt->size, 10); // the detached node keeps its own figures
    EXPECT_EQ(s.b->ownSize, 100);

    // A directory takes itself and every directory below it off the ancestors' dirCount.
    s.docs->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.root->dirCount, 1);
    EXPECT_EQ(s.root->size, 4096 + 4096 + 7000);
    EXPECT_EQ(s.root->fileCount, 3);
    EXPECT_EQ(names(s.root->children), (std::vector<std::string>{"top.mov", "empty"}));
}

TEST(FileNodeTest, DetachNeverGoesBelowZeroAndIgnoresStrangers) {
    Sample s;
    s.root->size = 3; // totals out of step with the children must not turn negative
    s.iso->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.root->size, 0);

    // Detaching twice, or a node whose parent does not list it, changes nothing.
    const auto docsSize = s.docs->size;
    s.iso->removeFromParentAdjustingAncestors();
    auto stranger = file("stranger", 99);
    stranger->parent = s.docs;
    stranger->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.docs->size, docsSize);
    EXPECT_FALSE(stranger->parent.expired());

    auto orphan = file("orphan", 1);
    {
        auto gone = dir("gone");
        gone->append(orphan);
        gone->children.clear();
    }
    orphan->removeFromParentAdjustingAncestors();
    EXPECT_TRUE(orphan->parent.expired());
}

TEST(FileNodeTest, PathsAndDisplayNames) {
    Sample s;
    EXPECT_EQ(s.txt->path(), "/home/u/docs/b/c.txt");
    EXPECT_EQ(s.root->path(), "/home/u");
    auto disk = dir("/");
    auto etc = dir("etc");
    disk->append(etc);
    EXPECT_EQ(etc->path(), "/etc");
    EXPECT_EQ(etc->displayName(), "etc");
    EXPECT_EQ(s.root->displayName(), "u");
    EXPECT_EQ(dir("/home/u/")->displayName(), "u");
    s.txt->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.txt->path(), "c.txt");

    test::FreshDefaults fresh;
    for (const auto& [language, text] :
         {std::pair{"en", "Entire Disk"}, {"zh-Hans", "整块磁盘"}, {"de", "Gesamtes Laufwerk"}}) {
        UserDefaults::standard().set("appLanguage", language);
        EXPECT_EQ(disk->displayName(), text) << language;
    }
}

TEST(FileNodeTest, KindLabels) {
    auto package = dir("Mail.app");
    package->isPackage = true;
    struct Row {
        Ptr node;
        const char* language;
        std::string expected;
    };
    const std::vector<Row> rows{
        {package, "en", "App/Package"},
        {dir("Photos.app"), "en", "Folder"}, // only the scanner decides what is a package
        {file("Makefile", 1), "en", "File"},
        {file(".profile", 1), "en", "File"},
        {file("report.Pdf", 1), "en", "PDF File"},
        {file("archive.tar.gz", 1), "de", "GZ-Datei"},
        {file("photo.jpeg", 1), "zh-Hans", "JPEG 文件"},
        {file("notes.\xff\xfe", 1), "en", "\xff\xfe File"},
    };
    test::FreshDefaults fresh;
    for (const auto& row : rows) {
        UserDefaults::standard().set("appLanguage", row.language);
        EXPECT_EQ(row.node->kindLabel(), row.expected) << row.node->name << " " << row.language;
    }
}

TEST(FileNodeTest, WalksUseStackOrderAndFirstLargestWins) {
    auto root = dir("/r");
    auto a = dir("a");
    auto f1 = file("f1", 30);
    auto f2 = file("f2", 10);
    auto f3 = file("f3", 30);
    root->append(a);
    root->append(f3);
    a->append(f1);
    a->append(f2);
    EXPECT_EQ(names(root->collectFiles(0)), (std::vector<std::string>{"f3", "f2", "f1"}));
    EXPECT_EQ(names(root->collectFiles(20)), (std::vector<std::string>{"f3", "f1"}));
    EXPECT_EQ(root->largestFile(), f3);
    EXPECT_EQ(f2->collectFiles(0), std::vector<Ptr>{f2});
    EXPECT_EQ(f2->largestFile(), f2);
    EXPECT_TRUE(dir("/none")->collectFiles(0).empty());
    EXPECT_EQ(dir("/none")->largestFile(), nullptr);
}

TEST(FileNodeTest, PackageExtensions) {
    const auto& set = FileNode::packageExtensions();
    EXPECT_EQ(set.size(), 26u);
    for (const char* ext : {"app", "photoslibrary", "xcodeproj", "rtfd", "download", "svn"}) {
        EXPECT_TRUE(set.contains(ext)) << ext;
    }
    EXPECT_FALSE(set.contains("APP"));
}

// A chain far deeper than any call stack could follow when every step recursed.
TEST(FileNodeTest, VeryDeepTreesWorkAndTearDownWithoutRecursion) {
    constexpr int depth = 200000;
    auto root = dir("/deep");
    Ptr tip = root;
    for (int i = 0; i < depth; ++i) {
        auto next = dir("d");
        tip->append(next);
        tip = next;
    }
    auto leaf = file("leaf", 7);
    tip->append(leaf);
    root->finalizeTree();
    EXPECT_EQ(root->size, 7);
    EXPECT_EQ(root->dirCount, depth);
    EXPECT_EQ(root->largestFile(), leaf);
    EXPECT_EQ(root->collectFiles(1).size(), 1u);
    EXPECT_EQ(leaf->path().size(), std::string("/deep").size() + 2 * depth + 5);
    // A node still held elsewhere survives the tear-down of its tree with its subtree intact.
    Ptr middle = root->children[0]->children[0];
    root.reset();
    EXPECT_EQ(middle->largestFile(), leaf);
    middle.reset();
    tip.reset();
    EXPECT_TRUE(leaf->parent.expired());
}

} // namespace
} // namespace qnt
