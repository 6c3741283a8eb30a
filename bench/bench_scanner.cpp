// Wall time of DiskScanner::scan on the standard wide corpus, as a ratio against `du -s` on the
// same tree in the same run, with the peak memory of each. Both run as a fresh process of their
// own (the scanner by re-running this program with --scan-once), so that the wall time covers
// start-up for both and ru_maxrss is theirs alone; the cache is warm; several runs, medians shown.
//
// The corpus is taken from $BENCH_DATA (default bench-data in the temporary folder) and generated there with the
// shared make-corpus.sh (see Corpus.h) when its wide/ tree is missing. SCANNER_REPS sets the repetitions.

#include "Corpus.h"
#include "engine/DiskScanner.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    long maxRssKiB = 0;
    bool ok = false;
};

// Runs argv as a fresh process (standard output to /dev/null unless keepOutput) and returns its
// wall time and peak memory.
Run runProcess(const std::vector<std::string>& argv, bool keepOutput = false) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!keepOutput) {
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, STDOUT_FILENO);
            }
        }
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        return {};
    }
    auto end = std::chrono::steady_clock::now();
    Run run;
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The scanner's own process: one scan, its figures on standard output, and an exit without
// tearing the tree down (as du leaves without freeing its tables).
int scanOnce(const std::string& tree) {
    qnt::ScanCancellation token;
    qnt::ScanProgress last;
    auto root = qnt::DiskScanner::scan(tree, 1'000'000, token, [&](const qnt::ScanProgress& p) { last = p; });
    if (!root) {
        return 1;
    }
    std::printf("scanned  %lld files, %lld folders, %lld bytes allocated, %lld errors, %zu nodes below the root\n",
                static_cast<long long>(last.files), static_cast<long long>(last.dirs),
                static_cast<long long>(last.bytes), static_cast<long long>(last.errors), root->children.size());
    std::fflush(stdout);
    _exit(0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long medianLong(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scan-once") {
        return scanOnce(argv[2]);
    }
    const std::string data = qnt::bench::dataFolder();
    const std::string tree = data + "/wide";
    if (!qnt::bench::ensureCorpus(data, data + "/wide.manifest", false, "bench_scanner")) {
        return 1;
    }

    int reps = 7;
    if (const char* r = std::getenv("SCANNER_REPS")) {
        reps = std::max(1, std::atoi(r));
    }
    const std::vector<std::string> du{"du", "-s", tree};
    const std::vector<std::string> scanner{"/proc/self/exe", "--scan-once", tree};

    // Warm the cache for both readers; the scanner's first run prints what it found.
    std::printf("corpus   %s\n", tree.c_str());
    std::fflush(stdout);
    if (!runProcess(du).ok || !runProcess(scanner, true).ok) {
        std::printf("bench_scanner: a warm-up run failed\n");
        return 1;
    }

    std::vector<double> duTimes, scanTimes, duCpu, scanCpu;
    std::vector<long> duRss, scanRss;
    for (int i = 0; i < reps; ++i) {
        Run d = runProcess(du);
        Run s = runProcess(scanner);
        if (!d.ok || !s.ok) {
            std::printf("bench_scanner: a run failed (du %d, scanner %d)\n", d.ok, s.ok);
            return 1;
        }
        duTimes.push_back(d.seconds);
        duCpu.push_back(d.cpuSeconds);
        scanCpu.push_back(s.cpuSeconds);
        scanTimes.push_back(s.seconds);
        duRss.push_back(d.maxRssKiB);
        scanRss.push_back(s.maxRssKiB);
    }

    const double duMedian = median(duTimes);
    const double scanMedian = median(scanTimes);
    std::printf("du -s    median %.3f s wall, %.3f s CPU over %d runs, peak RSS %ld KiB\n", duMedian, median(duCpu),
                reps, medianLong(duRss));
    std::printf("scanner  median %.3f s wall, %.3f s CPU over %d runs, peak RSS %ld KiB\n", scanMedian, median(scanCpu),
                reps, medianLong(scanRss));
    std::printf("ratio    scanner / du -s = %.3f wall (goal <= 1.15), %.3f CPU\n", scanMedian / duMedian,
                median(scanCpu) / median(duCpu));
    return 0;
}
