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
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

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
    for (const std::string& folder : {home(), configHome(), dataHome(), temporary()}) {
        makeDirs(folder);
    }
    m_env["HOME"] = home();
    m_env["XDG_CONFIG_HOME"] = configHome();
    m_env["XDG_DATA_HOME"] = dataHome();
    m_env["TMPDIR"] = temporary();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        m_env[name] = std::nullopt;
    }
}

ProgramResult ProgramSandbox::run(const std::vector<std::string>& arguments, double timeoutSeconds) const {
    std::map<std::string, std::string> variables;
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

    ProgramResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return result;
    }
    const std::optional<std::string> workingDirectory = m_workingDirectory;
    const std::optional<uid_t> user = m_user;
    // Between fork and exec the child calls only what is safe in a child of a threaded process.
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (devNull < 0 || dup2(devNull, STDIN_FILENO) < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
            _exit(126);
        }
        if (workingDirectory && chdir(workingDirectory->c_str()) != 0) {
            _exit(126);
        }
        if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)) {
            _exit(126);
        }
        execve(argvText.front().c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        ADD_FAILURE() << "cannot start " << argvText.front();
        return result;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    char buffer[65536];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd poller{fds[0], POLLIN, 0};
        if (poll(&poller, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream stream(result.output);
    for (std::string line; std::getline(stream, line);) {
        result.lines.push_back(line);
    }
    return result;
}

void ProgramSandbox::runUnprivileged() {
    if (geteuid() != 0) {
        return;
    }
    constexpr uid_t nobody = 65534;
    m_user = nobody;
    namespace fs = std::filesystem;
    std::error_code error;
    // The build tree may lie where that user cannot reach it (a clone under /root): the run uses a
    // copy of the program and its resources, laid out as installed, inside the sandbox.
    const fs::path program(QNT_PROGRAM);
    const fs::path prefix = m_root / "prefix";
    fs::create_directories(prefix / "bin");
    fs::copy(program.parent_path().parent_path() / "share", prefix / "share", fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    fs::copy_file(program, prefix / "bin" / program.filename(), error);
    ASSERT_FALSE(error) << error.message();
    m_program = (prefix / "bin" / program.filename()).string();
    ASSERT_EQ(lchown(m_root.path().c_str(), nobody, nobody), 0);
    for (auto it = fs::recursive_directory_iterator(m_root.path(), error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        ASSERT_EQ(lchown(it->path().c_str(), nobody, nobody), 0) << it->path();
    }
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

} // namespace qnt::test
