// Times the duplicate finder against jdupes and fdupes on the same generated corpus, in the
// same run, all with a warm page cache. Each tool runs in its own child process so that its
// peak resident memory (ru_maxrss) is its own. Our figure includes building the tree, since
// the other tools walk the folder themselves.
//
// Corpus: bench::dataFolder() ($BENCH_DATA, else one per account and scale), made by make-corpus.py when its dups/ is
// missing. Runs: $BENCH_RUNS (default 5), the tools taking turns; the median run of each tool is reported, and the
// ratio of the best runs too (the least disturbed by other work on the machine).

#include "Corpus.h"
#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "platform/FileIdentity.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <fts.h>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace qnt;
using Clock = std::chrono::steady_clock;

namespace {

struct Outcome {
    double seconds = 0;        // whole process, wall clock
    double findSeconds = 0;    // ours only: the finder without the tree walk
    long peakKiB = 0;          // ru_maxrss of the child
    long treePeakKiB = 0;      // ours only: ru_maxrss once the tree was built, before the finder ran
    double cpuSeconds = 0;     // user + system time of the child
    double findCpuSeconds = 0; // ours only: the finder's share of it
    long groups = -1;          // duplicate groups the tool reported
    bool ok = false;
};

// The same node rules as the tree scanner with no size floor: a node per regular file with
// allocated bytes, each further name of a multiply-linked file folded away.
FileNode::Ptr walk(const std::string& root) {
    char* paths[] = {const_cast<char*>(root.c_str()), nullptr};
    FTS* fts = ::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (fts == nullptr) {
        return nullptr;
    }
    FileNode::Ptr top;
    std::vector<FileNode::Ptr> stack;
    HardLinkSet seen;
    while (FTSENT* e = ::fts_read(fts)) {
        switch (e->fts_info) {
        case FTS_D: {
            auto dir = FileNode::makeDirectory(stack.empty() ? root : std::string(e->fts_name));
            if (stack.empty()) {
                top = dir;
            } else {
                stack.back()->append(dir);
            }
            stack.push_back(dir);
            break;
        }
        case FTS_DP:
            if (!stack.empty()) {
                stack.pop_back();
            }
            break;
        case FTS_F: {
            const struct stat* st = e->fts_statp;
            if (stack.empty()) {
                break;
            }
            if (!seen.firstSighting(FileIdentity::of(*st), st->st_nlink)) {
                break;
            }
            const auto modified = FileNode::TimePoint(std::chrono::seconds(st->st_mtim.tv_sec));
            stack.back()->append(
                FileNode::makeFile(e->fts_name, std::max<std::int64_t>(st->st_blocks * 512, 0), st->st_size, modified));
            break;
        }
        default:
            break;
        }
    }
    ::fts_close(fts);
    return top;
}

FileNode::Ptr tree(const std::string& root) {
    ScanCancellation token;
    if (auto scanned = DiskScanner::scan(root, 1, token, [](const ScanProgress&) {})) {
        return scanned;
    }
    return walk(root);
}

// Reads every file once so that all tools start with the same warm page cache.
std::int64_t warm(const std::string& root) {
    char* paths[] = {const_cast<char*>(root.c_str()), nullptr};
    FTS* fts = ::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    std::int64_t bytes = 0;
    std::vector<char> buffer(1 << 20);
    while (FTSENT* e = fts ? ::fts_read(fts) : nullptr) {
        if (e->fts_info == FTS_F) {
            const int fd = ::open(e->fts_accpath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
                bytes += n;
            }
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    if (fts) {
        ::fts_close(fts);
    }
    return bytes;
}

double cpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs body in a child; body writes a line of results into the pipe.
Outcome inChild(const std::function<void(int)>& body, const std::function<void(Outcome&, const std::string&)>& parse) {
    Outcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        return outcome;
    }
    const auto started = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string output;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) {
        output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    outcome.peakKiB = usage.ru_maxrss;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    outcome.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    parse(outcome, output);
    return outcome;
}

Outcome runOurs(const std::string& root) {
    return inChild(
        [&](int out) {
            auto node = tree(root);
            struct rusage afterTree {};
            ::getrusage(RUSAGE_SELF, &afterTree);
            ScanCancellation token;
            const double cpuBefore = cpuSeconds();
            const auto started = Clock::now();
            const auto groups = DuplicateFinder::find(node, 1, token, [](const DuplicateProgress&) {});
            const double find = std::chrono::duration<double>(Clock::now() - started).count();
            const std::string line = std::to_string(find) + " " + std::to_string(groups.size()) + " " +
                                     std::to_string(cpuSeconds() - cpuBefore) + " " +
                                     std::to_string(afterTree.ru_maxrss) + "\n";
            [[maybe_unused]] auto written = ::write(out, line.data(), line.size());
            ::_exit(node ? 0 : 1);
        },
        [](Outcome& o, const std::string& text) {
            std::sscanf(text.c_str(), "%lf %ld %lf %ld", &o.findSeconds, &o.groups, &o.findCpuSeconds, &o.treePeakKiB);
        });
}

// jdupes and fdupes print each group as lines of paths followed by an empty line.
Outcome runTool(const std::string& tool, const std::string& root) {
    return inChild(
        [&](int out) {
            ::dup2(out, STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execlp(tool.c_str(), tool.c_str(), "-r", "-q", root.c_str(), static_cast<char*>(nullptr));
        },
        [](Outcome& o, const std::string& text) {
            long groups = 0;
            bool inGroup = false;
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                if (end == std::string::npos) {
                    end = text.size();
                }
                const bool empty = end == start;
                if (!empty && !inGroup) {
                    ++groups;
                }
                inGroup = !empty;
                start = end + 1;
            }
            o.groups = groups;
        });
}

double best(const std::vector<Outcome>& runs) {
    double seconds = runs.front().seconds;
    for (const auto& run : runs) {
        seconds = std::min(seconds, run.seconds);
    }
    return seconds;
}

Outcome median(std::vector<Outcome> runs) {
    std::sort(runs.begin(), runs.end(), [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

std::string manifestValue(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string k, v;
    while (in >> k >> v) {
        if (k == key) {
            return v;
        }
        in.ignore(1 << 20, '\n');
    }
    return "?";
}

} // namespace

int main() {
    const std::string data = bench::dataFolder("bench_duplicates");
    const std::string root = data + "/dups";
    if (data.empty() || !bench::ensureCorpus(data, root, true, "bench_duplicates")) {
        return 1;
    }
    const int runs = std::max(1, std::atoi(std::getenv("BENCH_RUNS") ? std::getenv("BENCH_RUNS") : "5"));

    const std::int64_t bytes = warm(root);
    const std::string manifest = data + "/dups.manifest";
    std::printf("corpus %s: %s names, %.2f GB read to warm the cache; expected groups (hard links as one file): %s\n",
                root.c_str(), manifestValue(manifest, "names").c_str(), static_cast<double>(bytes) / 1e9,
                manifestValue(manifest, "A_groups").c_str());

    std::map<std::string, std::vector<Outcome>> all;
    for (int i = 0; i < runs; ++i) {
        all["ours"].push_back(runOurs(root));
        for (const char* tool : {"jdupes", "fdupes"}) {
            all[tool].push_back(runTool(tool, root));
        }
    }
    const Outcome ours = median(all["ours"]);
    std::printf("%-8s %9s %9s %8s %10s %8s\n", "tool", "wall s", "ratio", "cpu s", "peak MiB", "groups");
    std::printf("%-8s %9.3f %9s %8.3f %10.1f %8ld   (finder alone %.3f s wall, %.3f s cpu; tree %.3f s, %.1f MiB)\n",
                "ours", ours.seconds, "1.00", ours.cpuSeconds, static_cast<double>(ours.peakKiB) / 1024.0, ours.groups,
                ours.findSeconds, ours.findCpuSeconds, ours.seconds - ours.findSeconds,
                static_cast<double>(ours.treePeakKiB) / 1024.0);
    for (const char* tool : {"jdupes", "fdupes"}) {
        const Outcome o = median(all[tool]);
        if (!o.ok) {
            std::printf("%-8s did not run\n", tool);
            continue;
        }
        std::printf("%-8s %9.3f %8.2fx %8.3f %10.1f %8ld   (%s takes %.2f times our wall time; best runs %.2f)\n", tool,
                    o.seconds, o.seconds / ours.seconds, o.cpuSeconds, static_cast<double>(o.peakKiB) / 1024.0,
                    o.groups, tool, o.seconds / ours.seconds, best(all[tool]) / best(all["ours"]));
    }
    if (!ours.ok) {
        return 1;
    }

    // The wide corpus holds many files of equal sizes and no duplicates: what the finder holds
    // beyond the tree it searches, against the whole peak of a single-threaded peer.
    const std::string wide = data + "/wide";
    if (!bench::ensureCorpus(data, wide, true, "bench_duplicates")) {
        return 1;
    }
    warm(wide);
    std::map<std::string, std::vector<Outcome>> onWide;
    for (int i = 0; i < runs; ++i) {
        onWide["ours"].push_back(runOurs(wide));
        onWide["jdupes"].push_back(runTool("jdupes", wide));
    }
    const Outcome oursWide = median(onWide["ours"]);
    const Outcome jdupesWide = median(onWide["jdupes"]);
    const auto mib = [](long kib) { return static_cast<double>(kib) / 1024.0; };
    const double added = mib(oursWide.peakKiB - oursWide.treePeakKiB);
    std::printf("wide %s: ours %.3f s wall (finder alone %.3f s), tree %.1f MiB, peak %.1f MiB, finder adds %.1f MiB; "
                "%ld groups\n",
                wide.c_str(), oursWide.seconds, oursWide.findSeconds, mib(oursWide.treePeakKiB), mib(oursWide.peakKiB),
                added, oursWide.groups);
    if (jdupesWide.ok) {
        std::printf("wide jdupes: %.3f s wall, peak %.1f MiB; finder's added memory / jdupes peak = %.2f (goal <= 1), "
                    "finder alone / jdupes wall = %.2f\n",
                    jdupesWide.seconds, mib(jdupesWide.peakKiB), added / mib(jdupesWide.peakKiB),
                    oursWide.findSeconds / jdupesWide.seconds);
    } else {
        std::printf("wide jdupes: did not run\n");
    }
    return oursWide.ok ? 0 : 1;
}
