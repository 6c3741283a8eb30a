// "--snapshot" run as a whole process of the built program, with something other than a file at
// the output path: what is there stays as it was, one line on standard error names it, status 1.
#include "ProgramRun.h"
#include "platform/FileReading.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::entriesOf;
using test::ProgramSandbox;

constexpr std::size_t kMaxBytes = 1024 * 1024;

std::string contentOf(const std::string& path) {
    return FileReading::readRegularFile(path, kMaxBytes).value_or("<unreadable>");
}

mode_t typeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

struct OccupiedCase {
    const char* name;
    std::string reason;
    // Puts the thing at output (home is the sandbox's home folder).
    std::function<void(const std::string& output, const std::string& home)> place;
    mode_t type; // what output still is afterwards
};

void PrintTo(const OccupiedCase& c, std::ostream* os) {
    *os << c.name;
}

class SnapshotAtOccupiedPath : public ::testing::TestWithParam<OccupiedCase> {};

TEST_P(SnapshotAtOccupiedPath, LeavesItAloneAndSaysSoOnce) {
    const OccupiedCase& c = GetParam();
    ProgramSandbox sandbox;
    sandbox.prepareOffscreenSnapshot();
    // A user's text file sits beside the output in every case; the link points at it.
    const std::string words = sandbox.home() + "/notes.txt";
    test::writeFile(words, "the user's words");
    const std::string output = sandbox.home() + "/shot.png";
    c.place(output, sandbox.home());

    const auto result = sandbox.run({"--snapshot", output, "--section", "about"}, 60);
    ASSERT_FALSE(result.timedOut) << "still running after 60 s: " << result.output;
    EXPECT_EQ(result.exitStatus, 1) << result.output << result.errorOutput;
    EXPECT_EQ(result.errorLines, std::vector<std::string>{"snapshot: write failed: " + output + ": " + c.reason})
        << result.errorOutput;
    EXPECT_EQ(result.countLinesStartingWith("snapshot(cache): wrote "), 0u) << result.output;
    EXPECT_EQ(typeOf(output), c.type);
    EXPECT_EQ(contentOf(words), "the user's words");
    if (c.type == S_IFDIR) {
        EXPECT_EQ(entriesOf(output), std::vector<std::string>{"inside.txt"});
    }
    EXPECT_EQ(entriesOf(sandbox.home()), (std::vector<std::string>{"notes.txt", "shot.png"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotAtOccupiedPath,
    ::testing::Values(OccupiedCase{"linkToAFile", "is a symbolic link (not followed)",
                                   [](const std::string& output, const std::string& home) {
                                       ASSERT_EQ(::symlink((home + "/notes.txt").c_str(), output.c_str()), 0);
                                   },
                                   S_IFLNK},
                      OccupiedCase{"folder", "Is a directory",
                                   [](const std::string& output, const std::string&) {
                                       test::writeFile(output + "/inside.txt", "kept");
                                   },
                                   S_IFDIR},
                      OccupiedCase{"pipe", "is not a regular file",
                                   [](const std::string& output, const std::string&) {
                                       ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
                                   },
                                   S_IFIFO}),
    [](const ::testing::TestParamInfo<OccupiedCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qnt
