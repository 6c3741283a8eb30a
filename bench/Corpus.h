// Where the benchmarks find their corpus, and how it is made when it is missing: by this source
// tree's own generator, bench/make-corpus.py. Nothing outside the repository is looked at.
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

// The corpus folder: $BENCH_DATA, else one of this account's and this SCALE's own in the
// temporary folder, as the generator chooses it (`make-corpus.py --where`). Empty when that folder
// cannot serve (another account's, or a corpus of another scale); the generator has said why then.
inline std::string dataFolder(const char* program) {
    const ProcessResult where = Process::run({"python3", QNT_CORPUS_GENERATOR, "--where"});
    std::string folder = where.output;
    while (!folder.empty() && folder.back() == '\n') {
        folder.pop_back();
    }
    if (!where.launched || where.exitStatus == 127) {
        std::printf("%s: python3 cannot be started (scripts/install-deps installs it)\n", program);
        return {};
    }
    if (where.exitStatus != 0 || folder.empty()) {
        std::printf("%s: no corpus folder to use\n", program);
        return {};
    }
    return folder;
}

// Makes sure data holds the corpus, judged by `marker` (a path inside it): when the marker is
// missing, the generator is run into data (skipVerification sets VERIFY=0, no hash check of the
// duplicate groups; SCALE and SEED pass through from the environment). True when the marker is
// there afterwards; else the reason is printed, with program in front.
inline bool ensureCorpus(const std::string& data, const std::string& marker, bool skipVerification,
                         const char* program) {
    if (::access(marker.c_str(), F_OK) == 0) {
        return true;
    }
    const std::string generator = QNT_CORPUS_GENERATOR;
    std::printf("%s: generating the corpus with %s in %s\n", program, generator.c_str(), data.c_str());
    std::fflush(stdout);
    std::vector<std::string> argv{"python3", generator, data};
    if (skipVerification) {
        argv.insert(argv.begin(), {"env", "VERIFY=0"});
    }
    const ProcessResult result = Process::run(argv);
    // env answers 127 when it cannot start the interpreter.
    if (!result.launched || result.exitStatus == 127) {
        std::printf("%s: python3 cannot be started (scripts/install-deps installs it)\n", program);
        return false;
    }
    if (result.exitStatus != 0 || ::access(marker.c_str(), F_OK) != 0) {
        std::printf("%s: corpus generation failed\n%s", program, result.output.c_str());
        return false;
    }
    return true;
}

} // namespace qnt::bench
