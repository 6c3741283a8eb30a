#pragma once

#include <string>
#include <vector>

namespace qnt {

struct ProcessResult {
    bool launched = false;   // false when the program could not be started at all
    int exitStatus = -1;     // exit code, or -1 when it did not exit normally
    std::string output;      // standard output, read to its end
    std::string errorOutput; // standard error, when captured
};

namespace Process {

// Runs argv[0] with the argument vector (no shell), standard input from /dev/null, standard
// output through a close-on-exec pipe read to its end before the exit is awaited.
[[nodiscard]] ProcessResult run(const std::vector<std::string>& argv, bool captureErrorOutput = false);

// The output of a read-only tool: empty when it cannot be started or its output is not UTF-8.
// The exit status is not consulted.
[[nodiscard]] std::string outputOf(const std::vector<std::string>& argv);

} // namespace Process
} // namespace qnt
