// Where the benchmarks find the shared corpus script, and how they run it: next to the
// repository, at <repository>/../shared/bench/make-corpus.sh. A worktree looks beside the
// repository it belongs to as well. $QNT_CORPUS_SCRIPT names another script.
#pragma once

#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace qnt::bench {

// The corpus folder: $BENCH_DATA, else "bench-data" in the temporary folder ($TMPDIR or /tmp),
// where the script puts it by default.
inline std::string dataFolder() {
    if (const char* env = std::getenv("BENCH_DATA"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code error;
    const auto temporary = std::filesystem::temp_directory_path(error);
    return (error ? std::filesystem::path("/tmp") : temporary) / "bench-data";
}

inline std::string corpusScript() {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("QNT_CORPUS_SCRIPT"); env != nullptr && *env != '\0') {
        candidates.emplace_back(env);
    }
    for (const char* repository : {QNT_SOURCE_DIR, QNT_REPOSITORY_DIR}) {
        if (*repository != '\0') {
            candidates.push_back(std::string(repository) + "/../shared/bench/make-corpus.sh");
        }
    }
    for (const auto& candidate : candidates) {
        if (::access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs the corpus script into the data folder; skipVerification sets VERIFY=0 (no hash check of
// the duplicate groups). True when it finished well; else what it printed goes to standard error.
inline bool makeCorpus(const std::string& script, const std::string& data, bool skipVerification) {
    std::vector<std::string> argv{"bash", "--", script, data};
    if (skipVerification) {
        argv.insert(argv.begin(), {"env", "VERIFY=0"});
    }
    const ProcessResult result = Process::run(argv);
    if (!result.launched || result.exitStatus != 0) {
        std::fprintf(stderr, "%s", result.output.c_str());
        return false;
    }
    return true;
}

} // namespace qnt::bench
