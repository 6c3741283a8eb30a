#include "app/TreeReleaser.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace qnt {
namespace {

// A folder of `folders` folders of `files` files each, under a chain `depth` folders deep (a
// chain that deep would overflow the stack of a destruction that recursed).
FileNode::Ptr makeTree(int depth, int folders, int files) {
    auto root = FileNode::makeDirectory("/data");
    FileNode::Ptr bottom = root;
    for (int i = 0; i < depth; ++i) {
        auto next = FileNode::makeDirectory("d" + std::to_string(i));
        bottom->append(next);
        bottom = next;
    }
    for (int f = 0; f < folders; ++f) {
        auto folder = FileNode::makeDirectory("f" + std::to_string(f));
        for (int i = 0; i < files; ++i) {
            folder->append(FileNode::makeFile("x" + std::to_string(i), 4096, 4096, std::nullopt));
        }
        bottom->append(folder);
    }
    return root;
}

// The tree goes, a part a page still holds only once it lets go, and what that part holds with it.
TEST(TreeReleaserTest, TakesATreeApartAndWaitsForWhatIsStillHeld) {
    TreeReleaser releaser;
    FileNode::Ptr tree = makeTree(200'000, 50, 100);
    FileNode::Ptr held = tree->children.front()->children.front(); // "d1", with the rest below it
    const std::weak_ptr<FileNode> root = tree;
    const std::weak_ptr<FileNode> file = [&] {
        FileNode::Ptr node = held;
        while (!node->children.empty() && node->children.front()->isDirectory) {
            node = node->children.front();
        }
        return node->children.front();
    }();
    releaser.release(std::move(tree));
    EXPECT_FALSE(root.expired()) << "nothing is taken apart before the event loop turns";
    ASSERT_TRUE(test::waitUntil([&] { return root.expired(); }));
    EXPECT_FALSE(file.expired()) << "a file below what is still held";
    EXPECT_TRUE(held->parent.expired());
    test::spin(std::chrono::milliseconds(300));
    EXPECT_FALSE(file.expired()) << "looked at again, still held";

    held.reset();
    EXPECT_FALSE(file.expired()) << "the releaser holds it until its next look";
    EXPECT_TRUE(test::waitUntil([&] { return file.expired(); }));
}

} // namespace
} // namespace qnt
