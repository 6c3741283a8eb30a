// The window asked to end by a signal while a batch of files goes to the Trash, as the end of the
// session (terminate), Ctrl+C in its terminal (interrupt) or the terminal's closing (hang-up) asks:
// the file being moved is moved whole, the rest stay where they were, every record in the Trash
// has its file and every file its record, and the program ends of itself rather than by the signal.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef QNT_QUIT_DRIVER

namespace qnt {
namespace {

using test::entriesOf;
using test::ProgramSandbox;

struct SignalCase {
    const char* name;
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitSignalProcessTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignalProcessTest, ABatchMovedToTheTrashEndsWithEveryRecordBesideItsFile) {
    ProgramSandbox sandbox;
    sandbox.setProgram(QNT_QUIT_DRIVER);
    sandbox.setEnv("QT_QPA_PLATFORM", "offscreen");
    sandbox.setEnv("QT_LOGGING_RULES", "default.warning=false");
    sandbox.captureErrors();
    const std::string folder = sandbox.home() + "/batch";
    test::makeDirs(folder);
    constexpr std::size_t kFiles = 20000;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kFiles; ++i) {
        names.push_back("file-" + std::to_string(i) + ".bin");
        // Sparse: each is a large file to the scan and takes no room on the disk.
        const int fd = ::open((folder + "/" + names.back()).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
        ::close(fd);
    }
    std::sort(names.begin(), names.end());

    test::RunningProgram program = sandbox.start({folder});
    const std::string info = sandbox.trash() + "/info";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (entriesOf(info).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(entriesOf(info).empty()) << "the batch never started";
    ASSERT_EQ(::kill(program.pid(), GetParam().number), 0);
    const test::ProgramResult result = program.finish(60);

    ASSERT_FALSE(result.timedOut) << "the program did not end";
    EXPECT_EQ(result.signal, 0) << "ended by the signal itself";
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    EXPECT_TRUE(result.hasLine("deleting " + std::to_string(kFiles))) << result.output;
    std::vector<std::string> recorded;
    for (const std::string& record : entriesOf(info)) {
        EXPECT_TRUE(record.ends_with(".trashinfo")) << record;
        recorded.push_back(record.substr(0, record.size() - std::string(".trashinfo").size()));
    }
    const std::vector<std::string> trashed = entriesOf(sandbox.trash() + "/files");
    EXPECT_EQ(recorded, trashed) << "every record beside its file, every file beside its record";
    EXPECT_LT(trashed.size(), kFiles) << "the batch ran to its end: the signal did not stop it";
    std::vector<std::string> everywhere = entriesOf(folder);
    everywhere.insert(everywhere.end(), trashed.begin(), trashed.end());
    std::sort(everywhere.begin(), everywhere.end());
    EXPECT_EQ(everywhere, names) << "each file either where it was or in the Trash, once";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalProcessTest,
                         ::testing::Values(SignalCase{"terminate", SIGTERM}, SignalCase{"interrupt", SIGINT},
                                           SignalCase{"hangUp", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The signals the program has taken over (SigCgt) or ignores (SigIgn) as the system lists them
// for the running process pid; nothing when it cannot be read.
std::optional<std::uint64_t> signalMask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
        }
    }
    return std::nullopt;
}

bool inMask(const std::optional<std::uint64_t>& mask, int number) {
    return mask && (*mask >> (number - 1) & 1) != 0;
}

struct IgnoredCase {
    const char* name;
    int ignored; // ignored from the start, and sent
    int ending;  // sent afterwards, ends the window as a Quit
};

void PrintTo(const IgnoredCase& c, std::ostream* os) {
    *os << c.name;
}

class IgnoredSignalProcessTest : public ::testing::TestWithParam<IgnoredCase> {};

// Started with a signal ignored (`nohup qntarnivale &` for the hang-up; a shell starting a job in
// the background for the interrupt), the window keeps ignoring it, and the others still end it as
// a Quit.
TEST_P(IgnoredSignalProcessTest, AnIgnoredSignalStaysIgnored) {
    const IgnoredCase& c = GetParam();
    ProgramSandbox sandbox;
    sandbox.setEnv("QT_QPA_PLATFORM", "offscreen");
    sandbox.setEnv("QT_LOGGING_RULES", "default.warning=false");
    sandbox.captureErrors();
    sandbox.ignoreSignal(c.ignored);
    test::RunningProgram program = sandbox.start({});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!inMask(signalMask(program.pid(), "SigCgt"), c.ending) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(inMask(signalMask(program.pid(), "SigCgt"), c.ending)) << "the window never took its signals";

    ASSERT_EQ(::kill(program.pid(), c.ignored), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(inMask(signalMask(program.pid(), "SigIgn"), c.ignored)) << "no longer ignored";
    EXPECT_FALSE(inMask(signalMask(program.pid(), "SigCgt"), c.ignored));

    ASSERT_EQ(::kill(program.pid(), c.ending), 0);
    const test::ProgramResult result = program.finish(30);
    ASSERT_FALSE(result.timedOut) << "the program did not end";
    EXPECT_EQ(result.signal, 0) << "ended by a signal";
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignalProcessTest,
                         ::testing::Values(IgnoredCase{"hangUpUnderNohup", SIGHUP, SIGTERM},
                                           IgnoredCase{"interruptOfABackgroundJob", SIGINT, SIGTERM},
                                           IgnoredCase{"terminate", SIGTERM, SIGHUP}),
                         [](const ::testing::TestParamInfo<IgnoredCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace qnt

#endif
