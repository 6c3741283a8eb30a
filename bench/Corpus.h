// Where the benchmarks find the shared corpus script, and how they run it: next to the
// repository, at <repository>/../shared/bench/make-corpus.sh. A worktree looks beside the
// repository it belongs to as well. $QNT_CORPUS_SCRIPT names another script.
#pragma once

#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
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

// Makes sure data holds the corpus, judged by `marker` (a path inside it): when the marker is
// missing, the script is run into data (skipVerification sets VERIFY=0, no hash check of the
// duplicate groups). True when the marker is there afterwards; else the reason is printed, with
// program in front.
inline bool ensureCorpus(const std::string& data, const std::string& marker, bool skipVerification,
                         const char* program) {
    if (::access(marker.c_str(), F_OK) == 0) {
        return true;
    }
    const std::string script = corpusScript();
    if (script.empty()) {
        std::printf("%s: no corpus at %s and make-corpus.sh not found beside the repository (set "
                    "QNT_CORPUS_SCRIPT)\n",
                    program, data.c_str());
        return false;
    }
    std::printf("%s: generating the corpus with %s in %s\n", program, script.c_str(), data.c_str());
    std::fflush(stdout);
    std::vector<std::string> argv{"bash", "--", script, data};
    if (skipVerification) {
        argv.insert(argv.begin(), {"env", "VERIFY=0"});
    }
    const ProcessResult result = Process::run(argv);
    if (!result.launched || result.exitStatus != 0 || ::access(marker.c_str(), F_OK) != 0) {
        std::printf("%s: corpus generation failed\n%s", program, result.output.c_str());
        return false;
    }
    return true;
}

} // namespace qnt::bench
