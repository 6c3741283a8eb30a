// The window asked to end by a signal while a batch of files goes to the Trash, as the end of the
// session (terminate), Ctrl+C in its terminal (interrupt) or the terminal's closing (hang-up) asks:
// the file being moved is moved whole, the rest stay where they were, every record in the Trash
// has its file and every file its record, and the program ends of itself rather than by the signal.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iterator>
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

} // namespace
} // namespace qnt

#endif
