#pragma once

#include "TestSupport.h"

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qnt::test {

struct ProgramResult {
    int exitStatus = -1;   // -1 when the program did not exit normally
    int signal = 0;        // the signal that ended it, 0 when it exited
    bool timedOut = false; // still running at the deadline (then killed)
    std::string output;    // standard output
    std::vector<std::string> lines;
    std::string errorOutput; // standard error, when the sandbox captures it
    std::vector<std::string> errorLines;

    [[nodiscard]] bool hasLine(const std::string& line) const;
    // The first line starting with prefix; nothing when there is none.
    [[nodiscard]] std::optional<std::string> lineStartingWith(const std::string& prefix) const;
    [[nodiscard]] std::size_t countLinesStartingWith(const std::string& prefix) const;
};

// A run of the program that has started and is not yet waited for.
class RunningProgram {
public:
    RunningProgram() = default;
    RunningProgram(RunningProgram&& other) noexcept;
    RunningProgram& operator=(RunningProgram&&) = delete;
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    // Kills a run that was never finished.
    ~RunningProgram();

    // The process; -1 when it did not start or is finished.
    [[nodiscard]] pid_t pid() const { return m_pid; }
    // Reads its output to the end, killing it at the deadline, and waits for it to end.
    [[nodiscard]] ProgramResult finish(double timeoutSeconds = 120);

private:
    friend class ProgramSandbox;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

// A sandbox for one run of the program: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME (so the Trash),
// XDG_RUNTIME_DIR and TMPDIR all point into one temporary folder; the language variables are
// cleared.
class ProgramSandbox {
public:
    ProgramSandbox();

    [[nodiscard]] std::string home() const { return m_root / "home"; }
    [[nodiscard]] std::string configHome() const { return m_root / "config"; }
    [[nodiscard]] std::string dataHome() const { return m_root / "data"; }
    [[nodiscard]] std::string temporary() const { return m_root / "tmp"; }
    [[nodiscard]] std::string runtime() const { return m_root / "runtime"; }
    [[nodiscard]] std::string trash() const { return dataHome() + "/Trash"; }
    [[nodiscard]] std::string defaultsFile() const { return configHome() + "/QNTarnivale/defaults.plist"; }

    // Sets (or, with nothing, removes) one variable of the program's environment.
    void setEnv(const std::string& name, std::optional<std::string> value) { m_env[name] = std::move(value); }
    // The folder the program starts in (default: the test's own).
    void setWorkingDirectory(std::string folder) { m_workingDirectory = std::move(folder); }
    // Runs the program as the unprivileged user "nobody" when the tests run as root; the sandbox's
    // folders become that user's. Without root the program runs as the test's user anyway.
    void runUnprivileged();
    // Captures the program's standard error in the result; otherwise it goes to the test's own.
    void captureErrors() { m_captureErrors = true; }
    // For "--snapshot" runs: the offscreen platform, no wait before the capture, and standard
    // error captured without the platform's notes on what it cannot do (raise a window, ...),
    // which are not the program's lines.
    void prepareOffscreenSnapshot();
    // Lets the program dump core (up to the hard limit), so that a crash leaves a core file where
    // the system's core pattern puts one.
    void allowCoreDumps() { m_allowCoreDumps = true; }
    // Starts the program with one of the signals that end it (terminate, interrupt, hang-up)
    // ignored, as `nohup` starts it for the hang-up; otherwise each starts with its default action.
    void ignoreSignal(int number) { m_ignoredSignals.push_back(number); }

    // Runs the program with arguments (element 0 is added); kills it at the deadline.
    [[nodiscard]] ProgramResult run(const std::vector<std::string>& arguments, double timeoutSeconds = 120) const;
    // Starts it the same way and leaves it running. Its output is read only by finish(): one
    // that writes much before then waits for the reader.
    [[nodiscard]] RunningProgram start(const std::vector<std::string>& arguments) const;
    // Another program of the build to run in the sandbox (a test driver), in place of this one.
    void setProgram(std::string path) { m_program = std::move(path); }

private:
    TempDir m_root{"qnt-console-"};
    std::map<std::string, std::optional<std::string>> m_env;
    std::optional<std::string> m_workingDirectory;
    std::optional<uid_t> m_user;
    bool m_captureErrors = false;
    bool m_allowCoreDumps = false;
    std::vector<int> m_ignoredSignals;
    std::string m_program = QNT_PROGRAM;
};

} // namespace qnt::test
