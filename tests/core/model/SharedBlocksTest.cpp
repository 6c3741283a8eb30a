#include "model/SharedBlocks.h"

#include "TestSupport.h"
#include "engine/FileSizeCalculator.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;

// Items that share files by hard links, measured one by one: their sum counts each file once, as
// du -c of their paths does, and what deleting them frees is what du then sees go.
TEST(SharedBlocksTest, SumsOverItemsThatShareFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> items;
    };
    // a/ and b/ share one file; c.bin is another name of a file whose third name lies outside.
    const std::vector<Case> cases{
        {"two folders holding the two names", {"a", "b"}},
        {"one of them alone: the other keeps the file", {"a"}},
        {"a file and its folder's name elsewhere", {"c.bin", "a"}},
        {"every name but the one outside", {"a", "b", "c.bin", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string root = dir / "disk";
        test::writeFile(root + "/a/shared.bin", std::string(2'000'000, 's'));
        test::writeFile(root + "/a/own.bin", std::string(500'000, 'o'));
        test::makeDirs(root + "/b");
        ASSERT_EQ(::link((root + "/a/shared.bin").c_str(), (root + "/b/shared.bin").c_str()), 0);
        test::writeFile(root + "/c.bin", std::string(700'000, 'c'));
        test::makeDirs(root + "/d");
        ASSERT_EQ(::link((root + "/c.bin").c_str(), (root + "/d/c.bin").c_str()), 0);
        ASSERT_EQ(::link((root + "/c.bin").c_str(), (dir / "outside.bin").c_str()), 0);

        std::vector<FileSizeResult> measured;
        for (const auto& item : c.items) {
            measured.push_back(FileSizeCalculator::measure(root + "/" + item));
        }
        std::vector<SharedBlocks::Part> parts;
        for (const auto& item : measured) {
            parts.push_back({item.bytes, &item.linked});
        }
        // du -c counts a file once over all its arguments; its last line is the total.
        std::vector<std::string> args{"du", "-s", "-c", "--block-size=1", "--"};
        for (const auto& item : c.items) {
            args.push_back(root + "/" + item);
        }
        const ProcessResult du = Process::run(args);
        ASSERT_EQ(du.exitStatus, 0);
        const std::size_t lastLine = du.output.rfind('\n', du.output.size() - 2);
        EXPECT_EQ(SharedBlocks::distinct(parts), std::stoll(du.output.substr(lastLine + 1)));

        const std::int64_t before = test::duBytes(dir.path());
        for (const auto& item : c.items) {
            fs::remove_all(root + "/" + item);
        }
        EXPECT_EQ(SharedBlocks::freed(parts), before - test::duBytes(dir.path()));
    }
}

} // namespace
} // namespace qnt
