#include "AppTestSupport.h"
#include "FolderChain.h"
#include "PeakMemory.h"
#include "TestSupport.h"
#include "app/AppState.h"
#include "engine/DiskScanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A tree far deeper than any path the kernel takes in one call, as a runaway script or a copy of
// a folder into itself leaves behind: what the state does with it takes memory in proportion to
// it, not to the square of its depth.

namespace qnt {
namespace {

class DeepTree : public test::StateTest {};

// A permanent deletion of a chain of 20,000 folders stopped part of the way: the chain is measured
// again level by level. Holding a path for each of its folders would take over a GB.
TEST_F(DeepTree, AChainDeletedInPartIsMeasuredAgainInProportionToIt) {
    test::TempDir dir{"qnt-deep-"};
    const std::string disk = dir / "disk";
    test::makeDirs(disk + "/doomed");
    constexpr int kDepth = 20000;
    test::FolderChain chain(disk + "/doomed", kDepth, 1000);
    ScanCancellation token;
    const FileNode::Ptr root = DiskScanner::scan(disk, 1'000'000, token, {});
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 1u);
    const FileNode::Ptr doomed = root->children.front();
    ASSERT_EQ(doomed->dirCount, kDepth);
    const std::int64_t files = doomed->fileCount;

    AppServices services = test::fakeServices();
    // What a removal stopped early leaves: only the file of the thousandth level went.
    std::string first = disk + "/doomed";
    for (int level = 0; level < 999; ++level) {
        first += "/d";
    }
    first += "/f.bin";
    services.deleteItems = [first](const std::vector<DeletionRequest>& requests, DeletionMode,
                                   const std::optional<std::string>&, bool) {
        std::filesystem::remove(first);
        DeletionOutcome outcome{requests.front().url, false, std::nullopt, std::string("文件夹只删除了一部分：…")};
        outcome.removedInPart = true;
        return std::vector<DeletionOutcome>{outcome};
    };
    AppState state(services);
    state.setRootNode(root);
    state.setCurrentNode(root);
    test::PeakMemory peak;
    state.trashNode(doomed, true);
    ASSERT_TRUE(test::waitUntil([&] { return doomed->fileCount == files - 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(doomed->dirCount, kDepth);
    EXPECT_EQ(root->size, test::duBytes(disk));
    if (peak.available()) {
        EXPECT_LT(peak.growthMB(), 200);
    }
}

} // namespace
} // namespace qnt
