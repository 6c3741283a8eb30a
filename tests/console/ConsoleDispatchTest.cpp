// Which mode the command line selects: the fixed order of the flags, whole-argument matching,
// the value after a flag's first occurrence, and "--btmparse" passed over when its file cannot be read.
#include "app/console/ConsoleDispatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

// One row of the dispatch table: its name becomes the test's name and is all that PrintTo shows,
// its arguments go after a fixed program path, and render is compared only when the expected mode
// is render.
struct DispatchCase {
    const char* name;
    std::vector<std::string> arguments; // without the program path
    ConsoleMode mode;
    // Rows for modes other than render leave this at the value-initialized request; the test body
    // never looks at it for them.
    RenderRequest render = {};
};

// "dump.txt" is the one readable file.
std::optional<std::string> fakeReader(const std::string& path) {
    // The match is exact, so every other path, "missing.txt" included, gets nullopt; this is how
    // rows stand for a dump that cannot be read.
    if (path == "dump.txt") {
        // The test body expects exactly this text in dumpText for btmParse rows, so the two must
        // change together.
        return std::string("#1:\nDisplay name: One\n");
    }
    return std::nullopt;
}

// gtest finds this by argument-dependent lookup in namespace qnt, so failure messages name the row
// instead of printing its bytes.
void PrintTo(const DispatchCase& c, std::ostream* out) {
    *out << c.name;
}

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

// Taken together, the rows give the precedence languageCycle, then languageReport, then btmParse
// with a readable dump, then featureTest, then selfTest, then render, and window when none
// applies.
TEST_P(DispatchTable, SelectsTheModeOfTheFirstFlagInOrder) {
    const DispatchCase& c = GetParam();
    // dispatch treats the first element as the program path, so the row's arguments must come
    // after one.
    std::vector<std::string> arguments{"/usr/bin/qntarnivale"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ConsoleCommand command = ConsoleDispatch::dispatch(arguments, fakeReader);
    EXPECT_EQ(command.mode, c.mode);
    if (c.mode == ConsoleMode::render) {
        EXPECT_EQ(command.render, c.render);
    }
    if (c.mode == ConsoleMode::btmParse) {
        EXPECT_EQ(command.dumpText, "#1:\nDisplay name: One\n");
    }
}

// Comparing against a value-initialized request means a bare "--render" must give exactly the
// defaults the RenderRequest type itself holds.
const RenderRequest kDefaultRender{};

// Some rows show that a flag's value is simply the next argument. In "flagAsDumpValueIsAFileName",
// "--featuretest" is read as a file name and fails to load, yet it still counts as a flag. In
// "renderTakesSectionFlagAsFile", "--section" becomes the file and "apps" is still taken as the
// section. In "flagsAnywhere", "--render" comes last with no value, so the file stays at its
// default.
INSTANTIATE_TEST_SUITE_P(
    Orders, DispatchTable,
    ::testing::Values(
        DispatchCase{"nothing", {}, ConsoleMode::window},
        DispatchCase{"unknownArgumentsOnly", {"--verbose", "file.txt"}, ConsoleMode::window},
        DispatchCase{"snapshotIsLeftToTheWindow", {"--snapshot", "out.png"}, ConsoleMode::window},
        DispatchCase{"languageCycle", {"--l10ntest"}, ConsoleMode::languageCycle},
        DispatchCase{"cycleBeatsReportInEitherOrder", {"--l10n", "--l10ntest"}, ConsoleMode::languageCycle},
        DispatchCase{"reportBeatsEverythingLater",
                     {"--render", "--selftest", "--featuretest", "--l10n"},
                     ConsoleMode::languageReport},
        DispatchCase{"reportBeatsReadableDump", {"--btmparse", "dump.txt", "--l10n"}, ConsoleMode::languageReport},
        DispatchCase{"readableDump", {"--btmparse", "dump.txt"}, ConsoleMode::btmParse},
        DispatchCase{
            "readableDumpBeatsTests", {"--selftest", "--btmparse", "dump.txt", "--featuretest"}, ConsoleMode::btmParse},
        DispatchCase{"valueOfTheFirstOccurrenceOnly",
                     {"--btmparse", "missing.txt", "--btmparse", "dump.txt"},
                     ConsoleMode::window},
        DispatchCase{
            "missingDumpFallsToFeatureTest", {"--btmparse", "missing.txt", "--featuretest"}, ConsoleMode::featureTest},
        DispatchCase{"missingDumpAloneStartsTheWindow", {"--btmparse", "missing.txt"}, ConsoleMode::window},
        DispatchCase{"dumpFlagLastStartsTheWindow", {"--btmparse"}, ConsoleMode::window},
        DispatchCase{"flagAsDumpValueIsAFileName", {"--btmparse", "--featuretest"}, ConsoleMode::featureTest},
        DispatchCase{"featureTestBeatsSelfTest", {"--selftest", "/tmp", "--featuretest"}, ConsoleMode::featureTest},
        DispatchCase{"selfTestBeatsRender", {"--render", "--selftest"}, ConsoleMode::selfTest},
        DispatchCase{"capitalsSelectNothing", {"--L10N", "--SELFTEST", "--Render"}, ConsoleMode::window},
        DispatchCase{"singleHyphenSelectsNothing", {"-l10n", "-selftest", "-render"}, ConsoleMode::window},
        DispatchCase{
            "equalsValueSelectsNothing", {"--btmparse=dump.txt", "--render=out.png", "--l10n=1"}, ConsoleMode::window},
        DispatchCase{"prefixSelectsNothing", {"--l10nx", "--self", "--renderer"}, ConsoleMode::window},
        DispatchCase{"renderAloneDefaults", {"--render"}, ConsoleMode::render, kDefaultRender},
        DispatchCase{"renderWithFile", {"--render", "shot.png"}, ConsoleMode::render, {"shot.png"}},
        DispatchCase{"renderTakesSectionFlagAsFile",
                     {"--render", "--section", "apps"},
                     ConsoleMode::render,
                     {"--section", AppSection::apps, true}},
        DispatchCase{"unknownSectionNoScan",
                     {"--render", "out.png", "--section", "Apps", "--no-scan"},
                     ConsoleMode::render,
                     {"out.png", AppSection::analysis, false}},
        DispatchCase{"sectionWithoutValue",
                     {"--render", "out.png", "--section"},
                     ConsoleMode::render,
                     {"out.png", AppSection::analysis, true}},
        DispatchCase{"flagsAnywhere",
                     {"--no-scan", "--section", "systemData", "x", "--render"},
                     ConsoleMode::render,
                     {"preview.png", AppSection::systemData, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// With only one element, that element is the program path and is never read as a flag; an empty
// vector also falls back to the window.
TEST(DispatchTest, ProgramPathIsNeverAFlag) {
    EXPECT_EQ(ConsoleDispatch::dispatch({"--l10n"}, fakeReader).mode, ConsoleMode::window);
    EXPECT_EQ(ConsoleDispatch::dispatch({}, fakeReader).mode, ConsoleMode::window);
}

// The reader is called lazily. It is not called when a mode ranked above btmParse has already won,
// nor when "--btmparse" is absent. When the flag appears twice, it is called once, for the first
// value only.
TEST(DispatchTest, ReaderIsAskedOnlyForTheDumpFlagsValue) {
    std::vector<std::string> asked;
    const auto reader = [&](const std::string& path) {
        asked.push_back(path);
        return std::optional<std::string>{};
    };
    (void)ConsoleDispatch::dispatch({"p", "--l10ntest", "--btmparse", "a"}, reader);
    (void)ConsoleDispatch::dispatch({"p", "--selftest"}, reader);
    EXPECT_TRUE(asked.empty());
    (void)ConsoleDispatch::dispatch({"p", "--btmparse", "a", "--btmparse", "b"}, reader);
    EXPECT_EQ(asked, std::vector<std::string>{"a"});
}

// An empty regular file gives an empty string, not nullopt. Bytes that are not UTF-8, a missing
// path, a directory and a pipe all give nullopt.
TEST(ReadUtf8FileTest, ReadsOnlyRegularUtf8Files) {
    test::TempDir dir;
    test::writeFile(dir / "ok.txt", "Display name: 中文\n");
    test::writeFile(dir / "empty.txt", "");
    test::writeFile(dir / "bad.txt", std::string("abc\xff\xfe", 5));
    test::makeDirs(dir / "folder");
    // Mode 0600 and no process ever opens the pipe for writing.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(ConsoleDispatch::readUtf8File(dir / "ok.txt"), "Display name: 中文\n");
    EXPECT_EQ(ConsoleDispatch::readUtf8File(dir / "empty.txt"), "");
    EXPECT_EQ(ConsoleDispatch::readUtf8File(dir / "bad.txt"), std::nullopt);
    EXPECT_EQ(ConsoleDispatch::readUtf8File(dir / "missing.txt"), std::nullopt);
    EXPECT_EQ(ConsoleDispatch::readUtf8File(dir / "folder"), std::nullopt);
    // A named pipe with no writer would block a plain read forever.
    EXPECT_EQ(ConsoleDispatch::readUtf8File(dir / "pipe"), std::nullopt);
}

TEST(ReadUtf8FileTest, UnreadableFileIsPassedOver) {
    test::TempDir dir;
    test::writeFile(dir / "secret.txt", "#1:\n");
    // No mode bit lets anyone but root read it: the account the test runs as, or the one it
    // takes on when it is root.
    ASSERT_EQ(chmod((dir / "secret.txt").c_str(), 0), 0);
    // The folder stays 0755 so that an unprivileged account can still reach the file; the refusal
    // then comes from the file's own mode alone.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // The optional is turned into "read" or "none", so only whether the read succeeded is
    // compared.
    const std::string result = test::runUnprivileged(
        [&] { return ConsoleDispatch::readUtf8File(dir / "secret.txt") ? std::string("read") : std::string("none"); });
    EXPECT_EQ(result, "none");
}

} // namespace
} // namespace qnt
