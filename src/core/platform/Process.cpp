/*
 * Launches an external program without a shell and collects what it writes. run() opens
 * close-on-exec pipes through Pipe, then spawns with posix_spawnp so the child reads /dev/null and
 * writes into the pipe write ends. It then drops the parent's write ends, and drain() polls both
 * read ends to end of file before waitpid reaps the child. outputOf() wraps run() and keeps the
 * output only when it is valid UTF-8.
 */
#include "platform/Process.h"

#include "platform/FileDescriptor.h"
#include "platform/PathUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace qnt::Process {

namespace {

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
    bool open() {
        int fds[2];
        // Close-on-exec, so that tools started at the same time from other threads do not
        // inherit the write end and keep the pipe from reaching its end.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read.reset(fds[0]);
        write.reset(fds[1]);
        return true;
    }
};

// Reads both pipes to their ends together, so that a tool that fills one never blocks on it.
void drain(int outFd, std::string& out, int errFd, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    char buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // An interrupted or would-block read only skips this round; the descriptor stays in
            // the poll set for the next poll.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n <= 0) {
                fds[i].fd = -1; // poll ignores negative descriptors
                continue;
            }
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        }
    }
}

} // namespace

ProcessResult run(const std::vector<std::string>& argv, bool captureErrorOutput) {
    ProcessResult result;
    if (argv.empty() || argv[0].empty()) {
        return result;
    }
    Pipe out;
    Pipe err;
    if (!out.open() || (captureErrorOutput && !err.open())) {
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    if (captureErrorOutput) {
        posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    }

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        // The c_str() pointers stay valid as long as argv does; the const_cast only meets the
        // char* signature of posix_spawnp.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        return result;
    }
    result.launched = true;
    // The parent's copies of the write ends must close before draining; while any stays open the
    // pipes never reach end of file and drain() would block forever.
    out.write.reset();
    err.write.reset();

    // Standard error is read only when captured; passing -1 makes drain() treat that slot as
    // already finished.
    drain(out.read.get(), result.output, captureErrorOutput ? err.read.get() : -1, result.errorOutput);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return result;
        }
    }
    // A child ended by a signal leaves exitStatus at -1 while launched stays true.
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    return result;
}

std::string outputOf(const std::vector<std::string>& argv) {
    ProcessResult result = run(argv);
    if (!result.launched || !PathUtils::isValidUtf8(result.output)) {
        return {};
    }
    return std::move(result.output);
}

} // namespace qnt::Process
