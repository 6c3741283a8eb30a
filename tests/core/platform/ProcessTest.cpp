/*
 * Runs real tools through Process::run and Process::outputOf to check that arguments reach a tool
 * with no shell, and how the exit status and both output streams come back. It also checks that
 * stdin is empty, that tools that cannot start give nothing, that outputOf filters out text that
 * is not UTF-8, and that runs from several threads stay apart.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <thread>

#include <string>
#include <vector>

namespace qnt {
namespace {

TEST(ProcessTest, RunsWithArgumentsAndNoShell) {
    // The argument reaches the tool unchanged: no shell expands or splits it.
    auto result = Process::run({"/bin/echo", "$HOME; rm -rf x", "*"});
    EXPECT_TRUE(result.launched);
    EXPECT_EQ(result.exitStatus, 0);
    // echo joins its arguments with one space, so the text and the "*" appear unexpanded.
    EXPECT_EQ(result.output, "$HOME; rm -rf x *\n");
}

TEST(ProcessTest, ExitStatusAndErrorOutput) {
    // With true as the second argument, what the tool writes to stderr arrives in errorOutput,
    // apart from output.
    auto result = Process::run({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, true);
    EXPECT_TRUE(result.launched);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errorOutput, "err\n");

    auto killed = Process::run({"/bin/sh", "-c", "kill -9 $$"});
    EXPECT_TRUE(killed.launched);
    // A tool that ends by a signal still counts as launched, but its exitStatus is -1.
    EXPECT_EQ(killed.exitStatus, -1);
}

TEST(ProcessTest, ReadsLargeOutputOnBothStreamsToTheEnd) {
    // More than a pipe holds on each stream at once: reading one while the other fills must not
    // stall the tool.
    auto result = Process::run(
        {"/bin/sh", "-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2; head -c 5 /dev/zero"}, true);
    // 300,000 zero bytes plus 5 more on stdout make 300,005; stderr holds its 300,000.
    EXPECT_EQ(result.output.size(), 300005u);
    EXPECT_EQ(result.errorOutput.size(), 300000u);
}

TEST(ProcessTest, StandardInputIsEmpty) {
    // cat ends only at end of input, so a run that returns with no output shows that the child's
    // stdin is at its end from the start.
    auto result = Process::run({"/bin/cat"});
    EXPECT_TRUE(result.launched);
    EXPECT_EQ(result.output, "");
}

TEST(ProcessTest, ToolsThatCannotStartGiveEmptyOutput) {
    // None of these argument lists launches here, down to an empty name and an empty list, and
    // both calls give "" for each.
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"/usr/bin/tmutil", "listlocalsnapshots", "/"}, {"no-such-tool-anywhere"}, {""}, {}}) {
        auto result = Process::run(argv);
        EXPECT_FALSE(result.launched);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(Process::outputOf(argv), "");
    }
}

TEST(ProcessTest, OutputOfDropsNonUtf8AndIgnoresTheExitStatus) {
    // Valid UTF-8 is kept as it is. A byte that is not UTF-8 empties the whole result, and a
    // nonzero exit still returns what was printed.
    EXPECT_EQ(Process::outputOf({"/usr/bin/printf", "ok \\344\\270\\255"}), "ok 中");
    EXPECT_EQ(Process::outputOf({"/usr/bin/printf", "bad \\377"}), "");
    EXPECT_EQ(Process::outputOf({"/bin/sh", "-c", "echo partial; exit 1"}), "partial\n");
}

TEST(ProcessTest, ConcurrentRunsEachSeeTheirOwnEnd) {
    std::vector<std::thread> threads;
    std::vector<std::string> outputs(6);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Each thread writes only its own slot, so no lock is needed. The check afterwards shows
        // that no run received another's output.
        threads.emplace_back([&outputs, i] {
            outputs[i] = Process::outputOf({"/bin/sh", "-c", "echo " + std::to_string(i)});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i], std::to_string(i) + "\n");
    }
}

} // namespace
} // namespace qnt
