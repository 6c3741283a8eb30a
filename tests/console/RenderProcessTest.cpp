// "--render" run as a whole process of the built program: the line it prints, its status, the
// file it writes, and that it reads the user's settings without ever writing them.
#include "ProgramRun.h"
#include "app/AppSection.h"
#include "platform/FileReading.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {

void PrintTo(AppSection section, std::ostream* out) {
    *out << AppSections::rawValue(section);
}

namespace {

using test::entriesOf;
using test::ProgramSandbox;

const std::string kRenderDir = QNT_RENDER_DIR;
constexpr std::size_t kMaxBytes = 64 * 1024 * 1024;

// A sandbox without a display, so the renderer takes the offscreen platform whatever the test's
// own session has.
struct RenderSandbox : ProgramSandbox {
    RenderSandbox() {
        setEnv("DISPLAY", std::nullopt);
        setEnv("WAYLAND_DISPLAY", std::nullopt);
        setEnv("QT_QPA_PLATFORM", std::nullopt);
    }
};

// Settings as a user who kept an old font scale (a factor, which the state converts when it is
// made) and pinned the interface to Simplified Chinese.
void seedSettings(const RenderSandbox& sandbox) {
    UserDefaults seed(sandbox.defaultsFile());
    seed.set("appLanguage", "zh-Hans");
    seed.set("fontScale", 1.15);
}

std::string contentOf(const std::string& path) {
    return FileReading::readRegularFile(path, kMaxBytes).value_or("<unreadable>");
}

// Whether every pixel of the rectangle has one colour.
bool isFlat(const QImage& image, const QRect& area) {
    const QRgb first = image.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != first) {
                return false;
            }
        }
    }
    return true;
}

// The "wrote" line of a successful run: the absolute path and the pixel size of the file.
void expectWrote(const test::ProgramResult& result, const std::string& path, const QImage& image) {
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(),
              "wrote " + path + " " + std::to_string(image.width()) + "x" + std::to_string(image.height()))
        << result.output;
}

class RenderEverySection : public ::testing::TestWithParam<AppSection> {};

// Each page is drawn by a process of its own, so the ten run side by side under ctest.
TEST_P(RenderEverySection, WritesAPngOfThePage) {
    const AppSection section = GetParam();
    const std::string name = AppSections::rawValue(section);
    RenderSandbox sandbox;
    seedSettings(sandbox);
    const std::string settingsBefore = contentOf(sandbox.defaultsFile());
    test::makeDirs(kRenderDir);
    const std::string output = kRenderDir + "/" + name + ".png";
    ::unlink(output.c_str());

    // The scan of "/Applications" matters to the pages that show the scanned tree.
    std::vector<std::string> arguments{"--render", output, "--section", name};
    const bool showsTree =
        section == AppSection::analysis || section == AppSection::largeFiles || section == AppSection::duplicates;
    if (!showsTree) {
        arguments.push_back("--no-scan");
    }
    const auto started = std::chrono::steady_clock::now();
    const auto result = sandbox.run(arguments, 120);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::cout << name << ": " << took.count() << " s\n";

    const QImage image(QString::fromStdString(output));
    ASSERT_FALSE(image.isNull()) << "the file decodes as an image";
    expectWrote(result, output, image);
    // 1340 x 840 points at the screen's scale (1 offscreen unless QT_SCALE_FACTOR is set).
    EXPECT_EQ(image.width() * 840, image.height() * 1340);
    EXPECT_FALSE(isFlat(image, image.rect()));
    // The page itself drew something, not just the sidebar beside it.
    const int sidebar = 220 * image.width() / 1340;
    EXPECT_FALSE(isFlat(image, QRect(sidebar, 0, image.width() - sidebar, image.height())));

    EXPECT_EQ(contentOf(sandbox.defaultsFile()), settingsBefore) << "the settings are read, never written";
    EXPECT_EQ(entriesOf(sandbox.trash()), std::vector<std::string>{});
    EXPECT_EQ(entriesOf(sandbox.home()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sections, RenderEverySection, ::testing::ValuesIn(AppSections::allCases()),
                         [](const ::testing::TestParamInfo<AppSection>& info) {
                             return AppSections::rawValue(info.param);
                         });

TEST(RenderProcessTest, DefaultFileInTheCurrentFolderReplacingWhatWasThere) {
    RenderSandbox sandbox;
    sandbox.setWorkingDirectory(sandbox.home());
    const std::string output = sandbox.home() + "/preview.png";
    test::writeFile(output, "an older picture");
    const auto result = sandbox.run({"--no-scan", "--section", "sponsor", "--render"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    const QImage image(QString::fromStdString(output));
    ASSERT_FALSE(image.isNull());
    expectWrote(result, output, image);
    EXPECT_EQ(entriesOf(sandbox.home()), std::vector<std::string>{"preview.png"});
}

TEST(RenderProcessTest, UnreachableDisplayFallsBackToOffscreen) {
    RenderSandbox sandbox;
    sandbox.setEnv("DISPLAY", ":7777"); // no server answers there
    const std::string output = sandbox.home() + "/shot.png";
    const auto result = sandbox.run({"--render", output, "--section", "about", "--no-scan"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(), "wrote " + output + " 1340x840");
}

TEST(RenderProcessTest, MissingFolderIsAWriteFailure) {
    RenderSandbox sandbox;
    const std::string output = sandbox.home() + "/missing/shot.png";
    const auto result = sandbox.run({"--render", output, "--section", "about", "--no-scan"});
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(), "write failed: " + output + ": No such file or directory") << result.output;
    EXPECT_EQ(result.countLinesStartingWith("wrote "), 0u);
    EXPECT_EQ(entriesOf(sandbox.home()), std::vector<std::string>{});
}

TEST(RenderProcessTest, FileThatCannotBeWrittenIsLeftAlone) {
    RenderSandbox sandbox;
    const std::string output = sandbox.home() + "/shot.png";
    test::writeFile(output, "keep me");
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    sandbox.runUnprivileged(); // as root every file could be written
    const auto result = sandbox.run({"--render", output, "--section", "about", "--no-scan"});
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(), "write failed: " + output + ": Permission denied") << result.output;
    EXPECT_EQ(contentOf(output), "keep me");
}

TEST(RenderProcessTest, LinkAtTheOutputIsNotFollowed) {
    RenderSandbox sandbox;
    const std::string target = sandbox.home() + "/important.txt";
    const std::string output = sandbox.home() + "/shot.png";
    test::writeFile(target, "the user's words");
    ASSERT_EQ(::symlink(target.c_str(), output.c_str()), 0);
    const auto result = sandbox.run({"--render", output, "--section", "about", "--no-scan"});
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_FALSE(result.lines.empty());
    EXPECT_EQ(result.lines.back(), "write failed: " + output + ": is a symbolic link (not followed)");
    EXPECT_EQ(contentOf(target), "the user's words");
}

} // namespace
} // namespace qnt
