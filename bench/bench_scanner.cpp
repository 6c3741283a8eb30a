// Wall time, CPU time and peak memory of DiskScanner::scan on the standard wide corpus against
// `du -s` and against a multi-threaded peer (`gdu -n`) on the same tree in the same run, first with
// a warm cache, then cold (the caches dropped before each run) where that is allowed. Every tool
// runs as a fresh process of its own (the scanner by re-running this program with --scan-once),
// so that the wall time covers start-up for all and ru_maxrss is theirs alone; several runs taking
// turns, medians shown.
//
// The corpus is taken from $BENCH_DATA (default one of the account's and SCALE's own in the
// temporary folder) and generated there with bench/make-corpus.py (see Corpus.h) when its wide/
// tree is missing.
// SCANNER_REPS (default 7) and SCANNER_COLD_REPS (default 3) set the repetitions.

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
#include <thread>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    long maxRssKiB = 0;
    bool ok = false;
    bool partial = false; // ran through, but said that some of the tree could not be read
};

// Runs argv as a fresh process (standard output to /dev/null unless keepOutput) and returns its
// wall time and peak memory. A run that exits with partialStatus, the status by which a tool says
// it went through the tree but could not read all of it, counts as done, marked partial: run by
// another user than the corpus's maker, du cannot read the corpus's deliberately unreadable
// folders, which the scanner counts as errors and passes over in the same way. Its complaints
// about them are left out of the figures' lines.
Run runProcess(const std::vector<std::string>& argv, bool keepOutput = false, int partialStatus = 0) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0 && !keepOutput) {
            dup2(devnull, STDOUT_FILENO);
        }
        if (devnull >= 0 && partialStatus != 0) {
            dup2(devnull, STDERR_FILENO);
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
    run.partial = partialStatus != 0 && WIFEXITED(status) && WEXITSTATUS(status) == partialStatus;
    run.ok = (WIFEXITED(status) && WEXITSTATUS(status) == 0) || run.partial;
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

struct Tool {
    const char* label;
    std::vector<std::string> argv;
    int partialStatus = 0; // the exit status by which the tool says some of the tree was unreadable
    std::vector<double> wall, cpu, rssMiB;
    bool ok = true;
    bool partial = false;

    [[nodiscard]] Run run(bool keepOutput = false) const { return runProcess(argv, keepOutput, partialStatus); }
    void add(const Run& run) {
        ok = ok && run.ok;
        partial = partial || run.partial;
        wall.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        rssMiB.push_back(static_cast<double>(run.maxRssKiB) / 1024.0);
    }
    void print() const {
        if (!ok || wall.empty()) {
            std::printf("  %-9s did not run (is it installed?)\n", label);
            return;
        }
        std::printf("  %-9s median %.3f s wall, %.3f s CPU, peak RSS %.1f MiB over %zu runs%s\n", label, median(wall),
                    median(cpu), median(rssMiB), wall.size(),
                    partial ? " (some folders unreadable to this user, passed over)" : "");
    }
};

// Empties the page cache (and the dentry and inode caches) so that the next run reads the disk.
// Only root can, and only where /proc/sys is writable.
bool dropCaches() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, "3\n", 2) == 2;
    ::close(fd);
    return written;
}

// Runs every tool reps times, taking turns, each time after `prepare` (if any).
void measure(std::vector<Tool>& tools, int reps, bool (*prepare)()) {
    for (int i = 0; i < reps; ++i) {
        for (auto& tool : tools) {
            if (prepare != nullptr && !prepare()) {
                tool.ok = false;
                continue;
            }
            tool.add(tool.run());
        }
    }
}

void printRatios(const std::vector<Tool>& tools, bool cold) {
    const Tool& ours = tools[0];
    if (!ours.ok) {
        return;
    }
    for (std::size_t i = 1; i < tools.size(); ++i) {
        const Tool& peer = tools[i];
        if (!peer.ok) {
            continue;
        }
        const char* goal = "";
        if (std::string(peer.label) == "du -s") {
            goal = cold ? "" : " (goal <= 0.6)";
        } else {
            goal = " (goal <= 1.0)";
        }
        std::printf("  ratio     scanner / %s = %.3f wall%s, %.3f CPU\n", peer.label,
                    median(ours.wall) / median(peer.wall), goal, median(ours.cpu) / median(peer.cpu));
    }
    std::printf("  peak      scanner %.1f MiB (goal <= 30)\n", median(ours.rssMiB));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scan-once") {
        return scanOnce(argv[2]);
    }
    const std::string data = qnt::bench::dataFolder("bench_scanner");
    const std::string tree = data + "/wide";
    if (data.empty() || !qnt::bench::ensureCorpus(data, data + "/wide.manifest", false, "bench_scanner")) {
        return 1;
    }
    const auto repetitions = [](const char* name, int fallback) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::max(1, std::atoi(value)) : fallback;
    };
    const int reps = repetitions("SCANNER_REPS", 7);
    const int coldReps = repetitions("SCANNER_COLD_REPS", 3);
    const auto tools = [&] {
        return std::vector<Tool>{
            {"scanner", {"/proc/self/exe", "--scan-once", tree}, 0, {}, {}, {}},
            // du exits with status 1 when it could not read some of the tree.
            {"du -s", {"du", "-s", tree}, 1, {}, {}, {}},
            // The multi-threaded peer, non-interactive, total only, no progress line.
            {"gdu -n", {"gdu", "-n", "-s", "-p", tree}, 0, {}, {}, {}},
        };
    };

    // Warm the cache for every reader; the scanner's first run prints what it found.
    std::printf("corpus   %s (%u cores)\n", tree.c_str(), std::thread::hardware_concurrency());
    std::fflush(stdout);
    if (!tools()[1].run().ok || !tools()[0].run(true).ok) {
        std::printf("bench_scanner: a warm-up run failed\n");
        return 1;
    }
    std::vector<Tool> warm = tools();
    (void)warm[2].run();
    measure(warm, reps, nullptr);
    std::printf("warm (page cache full):\n");
    for (const auto& tool : warm) {
        tool.print();
    }
    printRatios(warm, false);

    std::vector<Tool> cold = tools();
    if (!dropCaches()) {
        std::printf("cold: skipped, the page cache cannot be dropped here (needs root and a writable "
                    "/proc/sys/vm/drop_caches)\n");
        return warm[0].ok ? 0 : 1;
    }
    measure(cold, coldReps, dropCaches);
    std::printf("cold (page, dentry and inode caches dropped before each run):\n");
    for (const auto& tool : cold) {
        tool.print();
    }
    printRatios(cold, true);
    return warm[0].ok && cold[0].ok ? 0 : 1;
}
