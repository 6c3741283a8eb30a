#include "services/AdminAuthorizer.h"
#include "platform/Process.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qnt {
namespace {

using test::TempDir;

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Standard output of a program started with an argument vector.
std::string outputOf(const std::vector<std::string>& argv) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "\x01pipe";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (spawned != 0) {
        return "\x01spawn";
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

// The AppleScript string literal of the source, undone as the interpreter would undo it; "\x01"
// when the text would end the string early or holds an escape the interpreter reads otherwise.
std::string shellLineOf(const std::string& source) {
    const std::string head = "do shell script \"";
    const std::string tail = "\" with administrator privileges";
    if (source.rfind(head, 0) != 0 || source.size() < head.size() + tail.size() ||
        source.compare(source.size() - tail.size(), tail.size(), tail) != 0) {
        return "\x01shape";
    }
    const std::string body = source.substr(head.size(), source.size() - head.size() - tail.size());
    std::string line;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '"') {
            return "\x01unescaped quote";
        }
        if (body[i] == '\\') {
            if (i + 1 == body.size() || (body[i + 1] != '\\' && body[i + 1] != '"')) {
                return "\x01stray backslash";
            }
            ++i;
        }
        line += body[i];
    }
    return line;
}

std::vector<std::string> hostileArguments(const std::string& marker) {
    return {"it's",
            "a b",
            "$(touch " + marker + ")",
            "`touch " + marker + "`",
            "; touch " + marker,
            "&& touch " + marker + " #",
            "\\",
            "\"",
            "\\\"",
            "'\\''",
            "\"'\\\"'\\\\",
            "line\nbreak",
            "-rf",
            "\xff\xfe bytes",
            "%s",
            "",
            "*",
            "~",
            "$HOME",
            "!!"};
}

std::string bracketed(const std::vector<std::string>& arguments) {
    std::string out;
    for (const auto& argument : arguments) {
        out += "[" + argument + "]";
    }
    return out;
}

// The one quoting helper of the macOS route: whatever the names hold, the shell receives exactly
// the arguments, and nothing in them runs.
TEST(AdminAuthorizerTest, AppleScriptSourceDeliversHostileArgumentsUnchanged) {
    TempDir dir;
    const std::string marker = dir / "ran";
    const std::vector<std::string> hostile = hostileArguments(marker);
    std::vector<std::string> argv{"/usr/bin/printf", "[%s]"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());

    const std::string line = shellLineOf(AdminAuthorizer::appleScriptSource(argv));
    ASSERT_NE(line.front(), '\x01') << line;
    EXPECT_EQ(outputOf({"/bin/sh", "-c", line}), bracketed(hostile));
    EXPECT_FALSE(exists(marker));
}

TEST(AdminAuthorizerTest, FailsAtOnceWithoutPkexec) {
    if (exists("/usr/bin/pkexec")) {
        GTEST_SKIP() << "pkexec is installed: a call would show a prompt";
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AdminAuthorizer::run({"/bin/true"}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A stand-in for pkexec that notes that it was started and then runs its arguments as given.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The runner is what every case here goes through: a runner that cannot start a program
        // is a failure, never a reason to skip.
        ASSERT_TRUE(Process::run({"/bin/true"}).launched) << "the process runner cannot start /bin/true";
        // The marker is found beside the script, so that no path is ever spliced into its text.
        test::writeFile(launcher, "#!/bin/sh\ntouch \"${0%/*}/launched\"\nexec \"$@\"\n");
        ASSERT_EQ(::chmod(launcher.c_str(), 0755), 0);
    }

    TempDir dir;
    std::string launcher = dir / "fake-pkexec";
    std::string marker = dir / "launched";
};

TEST_F(LauncherTest, PassesTheArgumentVectorAndMapsTheExitStatus) {
    const std::vector<std::string> hostile = hostileArguments(dir / "ran");
    std::vector<std::string> argv{"/usr/bin/printf", "[%s]"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    EXPECT_EQ(AdminAuthorizer::runWith(launcher, argv), bracketed(hostile));
    EXPECT_FALSE(exists(dir / "ran"));

    EXPECT_EQ(AdminAuthorizer::runWith(launcher, {"/bin/true"}), std::string());
    EXPECT_EQ(AdminAuthorizer::runWith(launcher, {"/bin/sh", "-c", "echo printed; exit 3"}), std::nullopt);
    EXPECT_TRUE(exists(marker));
}

TEST_F(LauncherTest, NoPromptForAProgramThatCannotRun) {
    const std::vector<std::vector<std::string>> unusable{
        {}, {"/nonexistent/qnt-tool"}, {"true"}, {dir.path()}, {"/bin/echo", std::string("a\0b", 3)},
    };
    for (const auto& argv : unusable) {
        EXPECT_EQ(AdminAuthorizer::runWith(launcher, argv), std::nullopt);
    }
    EXPECT_EQ(AdminAuthorizer::runWith(dir / "no-launcher", {"/bin/true"}), std::nullopt);
    EXPECT_FALSE(exists(marker));
}

} // namespace
} // namespace qnt
