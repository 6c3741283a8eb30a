/*
 * Runs the built program as a child process inside a sandbox of temporary folders and a controlled
 * environment, and collects what it writes. ProgramSandbox gathers the settings: environment
 * overrides, working directory, user, core limit, ignored signals and whether standard error is
 * captured. start() forks and executes the program with them and hands back a RunningProgram that
 * owns the child's process id and the read ends of its pipes. finish() drains those pipes until
 * they close or the deadline passes, reaps the child and splits the output into lines. run() is
 * start() followed at once by finish(), and a RunningProgram destroyed unfinished kills its child.
 */
#include "ProgramRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <utility>

extern char** environ;

namespace qnt::test {

bool ProgramResult::hasLine(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::optional<std::string> ProgramResult::lineStartingWith(const std::string& prefix) const {
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) {
            return line;
        }
    }
    return std::nullopt;
}

std::size_t ProgramResult::countLinesStartingWith(const std::string& prefix) const {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

ProgramSandbox::ProgramSandbox() {
    // The runtime folder gets owner-only permissions, as the XDG base directory rules require. The
    // language variables map to nothing, which start() turns into removal from the inherited
    // environment.
    for (const std::string& folder : {home(), configHome(), dataHome(), temporary(), runtime()}) {
        makeDirs(folder);
    }
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    m_env["XDG_RUNTIME_DIR"] = runtime();
    m_env["HOME"] = home();
    m_env["XDG_CONFIG_HOME"] = configHome();
    m_env["XDG_DATA_HOME"] = dataHome();
    m_env["TMPDIR"] = temporary();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        m_env[name] = std::nullopt;
    }
}

RunningProgram ProgramSandbox::start(const std::vector<std::string>& arguments) const {
    std::map<std::string, std::string> variables;
    // Starts from the test's own environment, skipping entries without '='. The overrides then
    // replace values, and an override of nothing erases the variable.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : m_env) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables) {
        envText.push_back(name + "=" + value);
    }
    // envp and argv point into envText and argvText, which must stay alive and unchanged until
    // execve.
    std::vector<char*> envp;
    for (std::string& text : envText) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argvText{m_program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argvText) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    // err stays {-1, -1} when errors are not captured, so the child keeps the test's standard
    // error. With O_CLOEXEC the pipe ends close at exec; dup2 makes copies of them on 1 and 2 that
    // stay open.
    int out[2];
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || (m_captureErrors && pipe2(err, O_CLOEXEC) != 0)) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    // The settings are copied into locals before fork, and the child reads only these.
    const std::optional<std::string> workingDirectory = m_workingDirectory;
    const std::optional<uid_t> user = m_user;
    const bool allowCoreDumps = m_allowCoreDumps;
    const std::vector<int> ignoredSignals = m_ignoredSignals;
    // Between fork and exec the child calls only what is safe in a child of a threaded process.
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard input comes from /dev/null, so the program never reads the test runner's input.
        // Exit code 126 marks a failed setup step in the child, and 127 a failed execve.
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0) {
            _exit(126);
        }
        if (err[1] >= 0 && dup2(err[1], STDERR_FILENO) < 0) {
            _exit(126);
        }
        if (workingDirectory && chdir(workingDirectory->c_str()) != 0) {
            _exit(126);
        }
        if (allowCoreDumps) {
            rlimit limit{};
            if (getrlimit(RLIMIT_CORE, &limit) != 0) {
                _exit(126);
            }
            // Raises the soft core limit to the hard one; an unprivileged process cannot go beyond
            // the hard limit.
            limit.rlim_cur = limit.rlim_max;
            if (setrlimit(RLIMIT_CORE, &limit) != 0) {
                _exit(126);
            }
        }
        // The signals that end the program start as a terminal gives them, whatever the test
        // runner was started with, unless the test asks for one ignored.
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            const bool ignored =
                std::find(ignoredSignals.begin(), ignoredSignals.end(), number) != ignoredSignals.end();
            if (signal(number, ignored ? SIG_IGN : SIG_DFL) == SIG_ERR) {
                _exit(126);
            }
        }
        // Groups are dropped first, then the group id, then the user id: after setuid the process
        // no longer has the right to change its groups. The user id is also used as the group id.
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) {
            _exit(126);
        }
        execve(argvText.front().c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its write ends, so the read ends report end of file once the child exits;
    // otherwise finish() would never see its pipes close.
    close(out[1]);
    if (err[1] >= 0) {
        close(err[1]);
    }
    if (pid < 0) {
        close(out[0]);
        if (err[0] >= 0) {
            close(err[0]);
        }
        ADD_FAILURE() << "cannot start " << argvText.front();
        return {};
    }
    RunningProgram running;
    running.m_pid = pid;
    running.m_out = out[0];
    running.m_err = err[0];
    return running;
}

// The moved-from object is left with -1 everywhere, so its destructor does nothing.
RunningProgram::RunningProgram(RunningProgram&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_out(std::exchange(other.m_out, -1)),
      m_err(std::exchange(other.m_err, -1)) {}

RunningProgram::~RunningProgram() {
    if (m_pid > 0) {
        (void)finish(0); // killed at once: a test that gave up on it leaves nothing running
    }
}

ProgramResult RunningProgram::finish(double timeoutSeconds) {
    ProgramResult result;
    if (m_pid <= 0) {
        return result;
    }
    // The members are cleared first, so a second finish() returns an empty result and the
    // destructor does nothing.
    const pid_t pid = std::exchange(m_pid, -1);
    const int out = std::exchange(m_out, -1);
    const int err = std::exchange(m_err, -1);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    char buffer[65536];
    // Both pipes are read as the program writes, so that neither fills up while the other waits.
    std::vector<std::pair<int, std::string*>> reading{{out, &result.output}};
    if (err >= 0) {
        reading.emplace_back(err, &result.errorOutput);
    }
    while (!reading.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        std::vector<pollfd> pollers;
        for (const auto& [fd, text] : reading) {
            pollers.push_back(pollfd{fd, POLLIN, 0});
        }
        // A poll timeout or an interrupted poll loops back to the deadline check.
        if (poll(pollers.data(), pollers.size(), static_cast<int>(left)) <= 0) {
            continue;
        }
        // pollers and reading share indices. Walking backwards lets an entry be erased without
        // shifting the entries not yet visited.
        for (std::size_t i = pollers.size(); i-- > 0;) {
            if (pollers[i].revents == 0) {
                continue;
            }
            const ssize_t n = read(pollers[i].fd, buffer, sizeof buffer);
            // End of file, or a read error after POLLHUP or POLLERR, closes that pipe and stops
            // polling it.
            if (n <= 0) {
                close(pollers[i].fd);
                reading.erase(reading.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                reading[i].second->append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // Only pipes still open after a timeout remain here.
    for (const auto& [fd, text] : reading) {
        close(fd);
    }
    int status = 0;
    // Waiting is retried when a signal interrupts it, so the child is always reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // getline also keeps a last line that has no line break, and a trailing line break adds no
    // empty line.
    const auto split = [](const std::string& text, std::vector<std::string>& lines) {
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
    };
    split(result.output, result.lines);
    split(result.errorOutput, result.errorLines);
    return result;
}

ProgramResult ProgramSandbox::run(const std::vector<std::string>& arguments, double timeoutSeconds) const {
    return start(arguments).finish(timeoutSeconds);
}

void ProgramSandbox::prepareOffscreenSnapshot() {
    setEnv("QT_QPA_PLATFORM", "offscreen");
    setEnv("TARNIVALE_SNAPSHOT_DELAY", "0");
    setEnv("QT_LOGGING_RULES", "default.warning=false");
    captureErrors();
}

// Does nothing unless the test runs as root. ASSERT failures return from this function early and
// leave the sandbox partly prepared.
void ProgramSandbox::runUnprivileged() {
    if (geteuid() != 0) {
        return;
    }
    constexpr uid_t nobody = 65534;
    skipUnlessFixturesReachableBy(nobody);
    m_user = nobody;
    namespace fs = std::filesystem;
    std::error_code error;
    // The build tree may lie where that user cannot reach it (a clone under /root): the run uses a
    // copy of the program and its resources, laid out as installed, inside the sandbox.
    const fs::path program(QNT_PROGRAM);
    const fs::path prefix = m_root / "prefix";
    fs::create_directories(prefix / "bin");
    // The resources are taken from the share folder beside the program's bin folder (X/bin/program
    // gives X/share).
    fs::copy(program.parent_path().parent_path() / "share", prefix / "share", fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    fs::copy_file(program, prefix / "bin" / program.filename(), error);
    ASSERT_FALSE(error) << error.message();
    m_program = (prefix / "bin" / program.filename()).string();
    // lchown changes links themselves rather than what they point to. The sandbox root and
    // everything under it become nobody's, so the program can write its home, config, data and
    // temporary folders.
    ASSERT_EQ(lchown(m_root.path().c_str(), nobody, nobody), 0);
    for (auto it = fs::recursive_directory_iterator(m_root.path(), error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        ASSERT_EQ(lchown(it->path().c_str(), nobody, nobody), 0) << it->path();
    }
}

} // namespace qnt::test
