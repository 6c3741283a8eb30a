// The display an application object is going to use, worked out before it exists; the lines that
// say what is missing; and the watch that turns a platform that cannot start into one line.
#include "app/DisplayPlatform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

using DisplayPlatform::Purpose;
using DisplayPlatform::Situation;

// The three variables the situation reads, each set or unset for one case; QT_QPA_PLATFORM of
// the test process itself (offscreen) is put back afterwards.
struct DisplayEnvironment {
    std::optional<std::string> platform;
    std::optional<std::string> display;
    std::optional<std::string> wayland;
};

class ScopedDisplayEnvironment {
public:
    explicit ScopedDisplayEnvironment(const DisplayEnvironment& environment)
        : m_platform("QT_QPA_PLATFORM", environment.platform), m_display("DISPLAY", environment.display),
          m_wayland("WAYLAND_DISPLAY", environment.wayland) {}

private:
    test::ScopedEnvironment m_platform;
    test::ScopedEnvironment m_display;
    test::ScopedEnvironment m_wayland;
};

Situation current(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"qntarnivale"};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return DisplayPlatform::current(static_cast<int>(argv.size()), argv.data());
}

struct SituationCase {
    const char* name;
    std::vector<std::string> arguments;
    DisplayEnvironment environment;
    Situation expected;
};

void PrintTo(const SituationCase& c, std::ostream* os) {
    *os << c.name;
}

class SituationTest : public ::testing::TestWithParam<SituationCase> {};

TEST_P(SituationTest, ReadsWhatQtWillRead) {
    const SituationCase& c = GetParam();
    const ScopedDisplayEnvironment environment(c.environment);
    EXPECT_EQ(current(c.arguments), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SituationTest,
    ::testing::Values(
        SituationCase{"nothing", {}, {}, {}},
        SituationCase{"emptyVariablesCountAsUnset", {"--snapshot", "x.png"}, {"", "", ""}, {}},
        SituationCase{"platformVariable", {}, {"xcb", std::nullopt, std::nullopt}, {"xcb", false, "", false, ""}},
        SituationCase{"platformArgumentWinsOverTheVariable",
                      {"-platform", "offscreen"},
                      {"xcb", std::nullopt, std::nullopt},
                      {"offscreen", true, "", false, ""}},
        // Qt takes two hyphens as well, and the value after the last occurrence.
        SituationCase{"lastPlatformArgumentCounts",
                      {"--platform", "xcb", "--snapshot", "x.png", "-platform", "vnc"},
                      {},
                      {"vnc", true, "", false, ""}},
        SituationCase{"platformArgumentWithoutValueIsIgnored",
                      {"--render", "-platform"},
                      {"xcb", std::nullopt, std::nullopt},
                      {"xcb", false, "", false, ""}},
        SituationCase{"displayArgumentWinsOverTheVariable",
                      {"--display", ":3"},
                      {std::nullopt, ":1", std::nullopt},
                      {"", false, ":3", true, ""}},
        SituationCase{
            "bothDisplayVariables", {}, {std::nullopt, ":1", "wayland-0"}, {"", false, ":1", false, "wayland-0"}}),
    [](const ::testing::TestParamInfo<SituationCase>& info) { return std::string(info.param.name); });

TEST(DisplayPlatformTest, OffscreenFallbackLeavesAPlatformAskedForAlone) {
    struct Case {
        Situation situation;
        std::optional<std::string> platform; // QT_QPA_PLATFORM afterwards
    };
    const std::vector<Case> cases{
        {{}, "offscreen"},
        {{"", false, ":1", false, ""}, "xcb;offscreen"},
        {{"", false, "", false, "wayland-0"}, "wayland;xcb;offscreen"},
        {{"xcb", true, "", false, ""}, std::nullopt},
    };
    for (const Case& c : cases) {
        const ScopedDisplayEnvironment environment({});
        DisplayPlatform::preferOffscreenFallback(c.situation);
        const char* value = std::getenv("QT_QPA_PLATFORM");
        EXPECT_EQ(value != nullptr ? std::optional<std::string>(value) : std::nullopt, c.platform)
            << c.situation.display << " " << c.situation.waylandDisplay;
    }
}

TEST(DisplayPlatformTest, MissingDisplayOnlyWhenThereIsNothingToTry) {
    const auto line = DisplayPlatform::missingDisplayLine({});
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, "qntarnivale: cannot open the window: no display is set (DISPLAY and WAYLAND_DISPLAY are "
                     "unset). Set DISPLAY to a running display; without one, use a console mode (--selftest, "
                     "--render and the others) or QT_QPA_PLATFORM=offscreen.");
    EXPECT_FALSE(DisplayPlatform::missingDisplayLine({"offscreen", false, "", false, ""}));
    EXPECT_FALSE(DisplayPlatform::missingDisplayLine({"", false, ":99", false, ""}));
    EXPECT_FALSE(DisplayPlatform::missingDisplayLine({"", false, "", false, "wayland-0"}));
}

// Each failure line names what was asked for and where it came from, in one line, with the
// values written out as text.
TEST(DisplayPlatformTest, StartFailureNamesTheCause) {
    struct Case {
        Situation situation;
        Purpose purpose;
        std::vector<std::string> fragments;
    };
    const std::vector<Case> cases{
        {{"xcb", false, ":99", false, ""},
         Purpose::window,
         {"cannot open the window: the platform \"xcb\" asked for by QT_QPA_PLATFORM did not start",
          "(DISPLAY is \":99\", WAYLAND_DISPLAY is unset)", "Set DISPLAY to a running display"}},
        {{"", false, ":99", true, "wayland-7"},
         Purpose::window,
         {"no display could be reached (-display is \":99\", WAYLAND_DISPLAY is \"wayland-7\")"}},
        {{"xcb", true, "", false, ""},
         Purpose::render,
         {"cannot render: the platform \"xcb\" asked for by -platform did not start",
          "(DISPLAY is unset, WAYLAND_DISPLAY is unset)", "Leave out -platform to render without a display."}},
        {{"xcb", false, "", false, ""}, Purpose::render, {"Unset QT_QPA_PLATFORM to render without a display."}},
        {{"", false, ":1\x1b]0;title\x07\n", false, ""}, Purpose::window, {"DISPLAY is \":1\\x1B]0;title\\x07\\n\""}},
    };
    for (const Case& c : cases) {
        const std::string line = DisplayPlatform::startFailureLine(c.situation, c.purpose);
        EXPECT_TRUE(line.starts_with("qntarnivale: ")) << line;
        for (const std::string& fragment : c.fragments) {
            EXPECT_NE(line.find(fragment), std::string::npos) << "missing: " << fragment << "\n" << line;
        }
        for (const char byte : line) {
            EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << line;
        }
    }
}

Q_LOGGING_CATEGORY(lcPlatformTest, "qnt.platformtest")

std::vector<std::string> g_seen;

void remember(QtMsgType, const QMessageLogContext& context, const QString& text) {
    const std::string category = context.category != nullptr ? context.category : "";
    g_seen.push_back(category + ": " + text.toStdString());
}

TEST(DisplayPlatformTest, MessagesDuringTheStartArriveAfterwardsInOrder) {
    g_seen.clear();
    const QtMessageHandler original = qInstallMessageHandler(remember);
    {
        const DisplayPlatform::PlatformStart start("never printed");
        qWarning("could not connect to display");
        qCWarning(lcPlatformTest) << "second";
        EXPECT_TRUE(g_seen.empty());
    }
    const std::vector<std::string> held{"default: could not connect to display", "qnt.platformtest: second"};
    EXPECT_EQ(g_seen, held);
    qWarning("after the start");
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen.back(), "default: after the start");
    qInstallMessageHandler(original);
}

TEST(DisplayPlatformDeathTest, FatalMessageDuringTheStartIsTheLineAndStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const DisplayPlatform::PlatformStart start("qntarnivale: cannot open the window: the cause");
            qWarning("qt.qpa.xcb: could not connect to display");
            qFatal("This application failed to start because no Qt platform plugin could be initialized.");
        },
        ::testing::ExitedWithCode(1), "qntarnivale: cannot open the window: the cause\n");
}

} // namespace
} // namespace qnt
