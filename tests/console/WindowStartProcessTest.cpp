// The window start run as a whole process where no display can be reached: one line on standard
// error, status 1, at once, and no core file. (That it opens its window where a display is
// reachable is what the snapshot and offscreen runs show.)
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::entriesOf;
using test::ProgramSandbox;

constexpr const char* kAdvice = "Set DISPLAY to a running display; without one, use a console mode (--selftest, "
                                "--render and the others) or QT_QPA_PLATFORM=offscreen.";

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> platform; // QT_QPA_PLATFORM
    std::optional<std::string> display;  // DISPLAY
    std::string line;                    // without the advice that ends every line
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(WindowWithoutDisplay, EndsWithOneLineAndStatusOne) {
    const NoDisplayCase& c = GetParam();
    ProgramSandbox sandbox;
    sandbox.setEnv("QT_QPA_PLATFORM", c.platform);
    sandbox.setEnv("DISPLAY", c.display); // ":7777": no server answers there
    sandbox.setEnv("WAYLAND_DISPLAY", std::nullopt);
    sandbox.captureErrors();
    // The core pattern of most systems ("core") puts the file in the working folder, and a test
    // runner's soft limit of 0 would keep it from being written at all: an abort has to be able
    // to leave its file where the test looks.
    sandbox.allowCoreDumps();
    sandbox.setWorkingDirectory(sandbox.home());

    const auto result = sandbox.run(c.arguments, 8);
    ASSERT_FALSE(result.timedOut) << "still running after 8 s";
    EXPECT_EQ(result.signal, 0) << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 1) << result.errorOutput;
    EXPECT_EQ(result.errorLines, std::vector<std::string>{c.line + kAdvice}) << result.errorOutput;
    EXPECT_EQ(result.output, "");
    // No core file, no screenshot, no settings: nothing was started.
    EXPECT_EQ(entriesOf(sandbox.home()), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(sandbox.configHome()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowWithoutDisplay,
    ::testing::Values(
        NoDisplayCase{"noDisplaySet",
                      {},
                      std::nullopt,
                      std::nullopt,
                      "qntarnivale: cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY are "
                      "unset). "},
        NoDisplayCase{"displayNobodyAnswers",
                      {},
                      std::nullopt,
                      ":7777",
                      "qntarnivale: cannot open the window: no display could be reached (DISPLAY is \":7777\", "
                      "WAYLAND_DISPLAY is unset). "},
        NoDisplayCase{"x11PlatformForcedWithoutDisplay",
                      {},
                      "xcb",
                      std::nullopt,
                      "qntarnivale: cannot open the window: the platform \"xcb\" asked for by QT_QPA_PLATFORM did "
                      "not start (DISPLAY is unset, WAYLAND_DISPLAY is unset). "},
        NoDisplayCase{"x11PlatformArgumentAndDisplayNobodyAnswers",
                      {"-platform", "xcb"},
                      std::nullopt,
                      ":7777",
                      "qntarnivale: cannot open the window: the platform \"xcb\" asked for by -platform did not "
                      "start (DISPLAY is \":7777\", WAYLAND_DISPLAY is unset). "},
        // The screenshot mode captures the real window: it is a window start like any other, and
        // the offscreen platform (as its own tests run it) is the way to take one without a display.
        NoDisplayCase{"screenshotWithoutDisplay",
                      {"--snapshot", "shot.png", "--section", "about"},
                      std::nullopt,
                      std::nullopt,
                      "qntarnivale: cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY are "
                      "unset). "}),
    [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

// The renderer needs no display, but a platform asked for is used as asked; when it cannot start,
// the mode ends the same way instead of aborting.
TEST(RenderWithoutDisplay, ForcedPlatformThatCannotStartEndsWithOneLine) {
    ProgramSandbox sandbox;
    sandbox.setEnv("QT_QPA_PLATFORM", "xcb");
    sandbox.setEnv("DISPLAY", std::nullopt);
    sandbox.setEnv("WAYLAND_DISPLAY", std::nullopt);
    sandbox.captureErrors();
    sandbox.allowCoreDumps();
    sandbox.setWorkingDirectory(sandbox.home());
    const auto result = sandbox.run({"--render", "shot.png", "--section", "about", "--no-scan"}, 8);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.errorLines,
              std::vector<std::string>{"qntarnivale: cannot render: the platform \"xcb\" asked for by QT_QPA_PLATFORM "
                                       "did not start (DISPLAY is unset, WAYLAND_DISPLAY is unset). Unset "
                                       "QT_QPA_PLATFORM to render without a display."})
        << result.errorOutput;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(entriesOf(sandbox.home()), std::vector<std::string>{});
}

// The console modes never make the application object: no display is no concern of theirs. (The
// renderer's runs are made without a display throughout.)
TEST(ConsoleWithoutDisplay, ModeRunsAsBefore) {
    ProgramSandbox sandbox;
    sandbox.setEnv("QT_QPA_PLATFORM", std::nullopt);
    sandbox.setEnv("DISPLAY", std::nullopt);
    sandbox.setEnv("WAYLAND_DISPLAY", std::nullopt);
    sandbox.captureErrors();
    const auto report = sandbox.run({"--l10n"});
    EXPECT_EQ(report.exitStatus, 0);
    EXPECT_EQ(report.lines.size(), 5u) << report.output;
    EXPECT_EQ(report.errorOutput, "");
}

} // namespace
} // namespace qnt
