#include "model/FileNode.h"
#include "model/FileNodeHardLinks.h"

#include "FreshDefaults.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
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

// /r (own 100)
//   a (own 10): big 5000 (shown, its blocks counted here), small 300 folded (counted here)
//   b (own 10): further names of big and of small, counted without bytes
//   c (own 10) / d (own 10): a third name of big, counted without bytes
// big has a fourth name outside the tree; small has no other name.
struct Linked {
    Ptr root = dir("/r", 100);
    Ptr a = dir("a", 10 + 300, 1);
    Ptr b = dir("b", 10, 2);
    Ptr c = dir("c", 10);
    Ptr d = dir("d", 10, 1);
    Ptr big = FileNode::makeFile("big", 5000, 4900, FileNode::TimePoint(std::chrono::seconds(7)));
    Linked() {
        a->smallFileBytes = 300;
        a->logicalSize = 250;
        root->append(a);
        root->append(b);
        root->append(c);
        c->append(d);
        a->append(big);
        root->finalizeTree();
        root->hardLinks = std::make_unique<FileNodeHardLinks>();
        root->hardLinks->addFile(5000, 4900, 4, big.get(), {{a.get(), {}}, {b.get(), "big b"}, {d.get(), "big d"}});
        root->hardLinks->addFile(300, 250, 2, nullptr, {{a.get(), {}}, {b.get(), {}}});
        root->hardLinks->seal();
    }
};

// Each step deletes one node: what it would leave on disk, then the totals after detaching it.
TEST(FileNodeTest, DetachHandsBlocksOfHardLinkedFilesToTheNextName) {
    Linked s;
    ASSERT_EQ(s.root->size, 100 + 310 + 5000 + 10 + 20);
    // The file node of big: its names in b and d and outside keep it; b's name becomes its node.
    EXPECT_EQ(s.big->bytesKeptByOtherNames(), 5000);
    s.big->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.root->size, 100 + 310 + 5010 + 20);
    ASSERT_EQ(s.b->children.size(), 1u);
    const Ptr inB = s.b->children[0];
    EXPECT_EQ(inB->name, "big b");
    EXPECT_EQ(inB->size, 5000);
    EXPECT_EQ(inB->logicalSize, 4900);
    EXPECT_EQ(inB->modifiedAt, s.big->modifiedAt);
    EXPECT_EQ(inB->parent.lock(), s.b);
    EXPECT_EQ(s.b->fileCount, 2);
    EXPECT_EQ(s.b->ownFileCount, 1);
    EXPECT_EQ(s.b->smallFileCount, 1);
    EXPECT_EQ(s.a->fileCount, 1);
    EXPECT_EQ(names(s.root->children), (std::vector<std::string>{"b", "a", "c"}));

    // Folder a takes small's blocks along, but b's name keeps them: they move into b.
    EXPECT_EQ(s.a->bytesKeptByOtherNames(), 300);
    s.a->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.b->size, 10 + 5000 + 300);
    EXPECT_EQ(s.b->ownSize, 10 + 300);
    EXPECT_EQ(s.b->smallFileBytes, 300);
    EXPECT_EQ(s.b->logicalSize, 250);
    EXPECT_EQ(s.root->size, 100 + 5310 + 20);

    // Folder b takes the last names of small (freed) and big's node (kept by d and outside).
    EXPECT_EQ(s.b->bytesKeptByOtherNames(), 5000);
    s.b->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.d->size, 10 + 5000);
    EXPECT_EQ(s.c->size, 20 + 5000);
    EXPECT_EQ(s.root->size, 100 + 5020);
    EXPECT_EQ(s.root->fileCount, 1);
    ASSERT_EQ(s.d->children.size(), 1u);
    EXPECT_EQ(s.d->children[0]->name, "big d");

    // The name outside keeps big when its last name in the tree goes; the totals stay as made.
    EXPECT_EQ(s.c->bytesKeptByOtherNames(), 5000);
    s.c->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.root->size, 100);
    s.root->finalizeTree();
    EXPECT_EQ(s.root->size, 100);
    EXPECT_EQ(s.root->fileCount, 0);
}

TEST(FileNodeTest, DetachingTheUncountedNamesFirstLeavesTheBlocksWhereTheyAre) {
    Linked s;
    // b's names carry no bytes; once they are gone, deleting small's counted name frees it.
    EXPECT_EQ(s.b->bytesKeptByOtherNames(), 0);
    s.b->removeFromParentAdjustingAncestors();
    s.c->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.a->size, 310 + 5000);
    EXPECT_EQ(s.a->bytesKeptByOtherNames(), 5000); // big's name outside
    EXPECT_EQ(s.big->bytesKeptByOtherNames(), 5000);
    s.a->removeFromParentAdjustingAncestors();
    EXPECT_EQ(s.root->size, 100);
    EXPECT_EQ(s.root->children.size(), 0u);
    // Outside a tree that records its hard links nothing is kept.
    Sample plain;
    EXPECT_EQ(plain.iso->bytesKeptByOtherNames(), 0);
}

// Three names of one file, in a, b and c; each row moves one name away, in order, and says what
// the move frees (for the Trash: once the Trash is emptied).
TEST(FileNodeTest, ANameInTheTrashStillHoldsTheBlocks) {
    using Removal = FileNode::Removal;
    struct Step {
        char name;
        Removal how;
        std::int64_t frees;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"one name to the Trash, the others deleted", // the Trash's name keeps the blocks
         {{'a', Removal::toTrash, 0}, {'b', Removal::permanent, 0}, {'c', Removal::permanent, 0}}},
        {"every name to the Trash", // emptying it then frees them
         {{'a', Removal::toTrash, 0}, {'b', Removal::toTrash, 0}, {'c', Removal::toTrash, 3000}}},
        {"deleted, then the last one trashed",
         {{'a', Removal::permanent, 0}, {'b', Removal::permanent, 0}, {'c', Removal::toTrash, 3000}}},
        {"every name deleted",
         {{'a', Removal::permanent, 0}, {'b', Removal::permanent, 0}, {'c', Removal::permanent, 3000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ptr root = dir("/r", 100);
        std::map<char, Ptr> folders;
        for (char n : {'a', 'b', 'c'}) {
            folders[n] = dir(std::string(1, n), 0, n == 'a' ? 0 : 1);
            root->append(folders[n]);
        }
        Ptr shown = file("f", 3000);
        folders['a']->append(shown);
        root->finalizeTree();
        root->hardLinks = std::make_unique<FileNodeHardLinks>();
        root->hardLinks->addFile(3000, 3000, 3, shown.get(),
                                 {{folders['a'].get(), {}}, {folders['b'].get(), "f"}, {folders['c'].get(), "f"}});
        root->hardLinks->seal();
        for (const Step& step : c.steps) {
            const Ptr& gone = folders[step.name];
            const std::int64_t size = gone->size;
            EXPECT_EQ(size - gone->bytesKeptByOtherNames(step.how), step.frees) << step.name;
            gone->removeFromParentAdjustingAncestors(step.how);
        }
        EXPECT_EQ(root->size, 100);
    }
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

// The paths of deep nodes are remembered between calls: whatever moves a node or lets a folder
// go, each path asked for afterwards is the one the tree holds then.
TEST(FileNodeTest, DeepPathsFollowEveryChangeOfTheTree) {
    // Compared whole rather than printed: a failure would print paths thousands of characters long.
    constexpr int depth = 2000;
    auto root = dir("/r");
    std::vector<Ptr> chain{root};
    for (int i = 0; i < depth; ++i) {
        auto next = dir("d" + std::to_string(i));
        chain.back()->append(next);
        chain.push_back(next);
    }
    // The path of chain[level] below the folder chain[from] (the whole path from 0).
    const auto expected = [&chain](int level, int from = 0) {
        std::string path = chain[std::size_t(from)]->name;
        for (int i = from + 1; i <= level; ++i) {
            path += "/" + chain[std::size_t(i)]->name;
        }
        return path;
    };
    const Ptr bottom = chain.back();
    auto leaf = file("leaf", 7);
    bottom->append(leaf);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(bottom->path() == expected(depth)) << round;
    }
    for (const int up : {1, 2, 10, 255, 256, 257, 700, depth}) {
        EXPECT_TRUE(chain[std::size_t(depth - up)]->path() == expected(depth - up)) << up << " levels up";
    }
    EXPECT_TRUE(leaf->path() == expected(depth) + "/leaf");

    // Detached, a folder takes its subtree along: their paths start at it.
    const Ptr cut = chain[1500];
    cut->removeFromParentAdjustingAncestors();
    EXPECT_TRUE(bottom->path() == expected(depth, 1500));
    EXPECT_TRUE(leaf->path() == expected(depth, 1500) + "/leaf");
    EXPECT_TRUE(chain[1499]->path() == expected(1499));
    // Given a place again, it has that place's path.
    chain[10]->append(cut);
    EXPECT_TRUE(bottom->path() == expected(10) + "/" + expected(depth, 1500));

    // Where the folders above it go, a node still held has only the path from those left.
    const Ptr kept = chain[900];
    EXPECT_TRUE(kept->path() == expected(900));
    chain.clear();
    root.reset();
    EXPECT_TRUE(kept->path() == kept->name);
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
