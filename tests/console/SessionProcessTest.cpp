// The window walked as a user walks it over the mounts a home may hold: a memory disk mounted
// inside it and one of its folders bound at a second place. Items go to the Trash through both
// (the disk's own Trash and the one the bound folder's move takes), then the home crumb, a double
// click into the bound folder and a click on a file: every step settles and the program ends of
// itself. Built with a sanitizer (scripts/run-sanitizers), it is the session the sanitizer watches.
#include "../core/platform/TrashMounts.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#ifdef QNT_SESSION_DRIVER

namespace qnt {
namespace {

TEST(SessionProcessTest, MovesThroughAMountAndABindThenWalkingOnLeaveTheTreeAsTheDiskIs) {
    test::ProgramSandbox sandbox;
    sandbox.setProgram(QNT_SESSION_DRIVER);
    sandbox.setEnv("QT_QPA_PLATFORM", "offscreen");
    sandbox.setEnv("QT_LOGGING_RULES", "default.warning=false");
    sandbox.captureErrors();
    const std::string home = sandbox.home();
    test::makeDirs(home + "/Volume");
    const test::MemoryMount volume(home + "/Volume", "size=8m");
    if (!volume.ok()) {
        GTEST_SKIP() << volume.reason();
    }
    // Files from 1 MB on are rows of their own in the tree.
    test::writeFile(home + "/Volume/clip.bin", std::string(1'500'000, 'c'));
    test::writeFile(home + "/Volume/kept/one.bin", std::string(300'000, 'k'));
    test::writeFile(home + "/Documents/report.bin", std::string(1'200'000, 'r'));
    test::writeFile(home + "/Documents/photo.bin", std::string(1'100'000, 'f'));
    test::writeFile(home + "/Documents/notes.txt", "notes");
    test::makeDirs(home + "/Bound");
    const test::BindMount bound(home + "/Documents", home + "/Bound");
    if (!bound.ok()) {
        GTEST_SKIP() << bound.reason();
    }
    test::writeFile(home + "/plain.bin", std::string(200'000, 'p'));

    const test::ProgramResult result =
        sandbox
            .start({home, "trash:Volume/clip.bin", "trash:Bound/report.bin", "home", "enter:Bound", "select:photo.bin"})
            .finish(120);
    ASSERT_FALSE(result.timedOut) << result.output;
    EXPECT_EQ(result.signal, 0) << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errorOutput;
    EXPECT_TRUE(result.hasLine("session done")) << result.output;

    EXPECT_FALSE(std::filesystem::exists(home + "/Volume/clip.bin"));
    EXPECT_TRUE(std::filesystem::exists(home + "/Volume/.Trash-" + std::to_string(::getuid()) + "/files/clip.bin"));
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents/report.bin"));
    EXPECT_TRUE(std::filesystem::exists(home + "/Documents/photo.bin"));
}

} // namespace
} // namespace qnt

#endif
