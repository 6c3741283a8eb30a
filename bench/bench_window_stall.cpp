// How long the window leaves a click or a key waiting while a scan runs through the program's
// state and its tree is handed over to the window's pages (on the offscreen platform), while the
// pages that build on the tree are shown, and while a rescan and a clear drop the tree. A timer on
// the main thread ticks every 5 ms; the longest gap between two ticks is the longest the window
// did not answer. Below 100 ms a user takes the window as answering at once. Beside it stands the
// longest the main thread itself worked between two ticks: on a busy machine a gap holds time the
// system gave to other programs (and to the scan's own threads), which no change of the window's
// work shortens.
//
//   bench_window_stall [FOLDER]
//
// FOLDER defaults to the corpus's wide/ tree, taken from $BENCH_DATA (default bench-data in the
// temporary folder) and generated there with bench/make-corpus.py (see Corpus.h) when missing. The
// user's settings are read, never written.
#include "Corpus.h"
#include "OffscreenWindow.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// The main thread's CPU time so far, in nanoseconds.
qint64 mainThreadCpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The ticks of the main thread: the longest gap between two since the last reset, and the longest
// time the main thread spent working (its CPU time) between two. A gap much longer than the work
// in it is time the system gave to other threads (a busy machine), not the program's own.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        reset();
        m_timer.start();
    }
    void reset() {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = mainThreadCpu();
        m_longest = 0;
        m_longestWork = 0;
    }
    // The longest gap so far and the longest work in one, the one still open included, in ms.
    [[nodiscard]] double longestMilliseconds() {
        tick();
        return static_cast<double>(m_longest) / 1e6;
    }
    [[nodiscard]] double longestWorkMilliseconds() const { return static_cast<double>(m_longestWork) / 1e6; }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = mainThreadCpu();
        m_longest = std::max(m_longest, now - m_last);
        m_longestWork = std::max(m_longestWork, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestWork = 0;
};

// Runs the event loop until done() holds (checked every 10 ms) or the time is up; false then.
bool runUntil(const std::function<bool()>& done, int milliseconds) {
    QEventLoop loop;
    QTimer poll;
    bool reached = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            reached = true;
            loop.quit();
        }
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    poll.start(10);
    if (!done()) {
        loop.exec();
    } else {
        reached = true;
    }
    return reached;
}

void settle(int milliseconds) {
    (void)runUntil([] { return false; }, milliseconds);
}

struct Phase {
    std::string name;
    double longest = 0;
    double longestWork = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: bench_window_stall [FOLDER]\n");
        return 2;
    }
    std::string folder;
    if (argc == 2) {
        folder = argv[1];
    } else {
        const std::string data = qnt::bench::dataFolder();
        folder = data + "/wide";
        if (!qnt::bench::ensureCorpus(data, data + "/wide.manifest", true, "bench_window_stall")) {
            return 1;
        }
    }
    qnt::bench::OffscreenWindow window(argc, argv);
    qnt::AppState& state = window.state();
    settle(1000);

    StallMeter meter;
    std::vector<Phase> phases;
    // The scan's end is its own phase: the moment the state says that the scan ended, what the
    // window waited for so far belongs to the walk, what follows to the hand-over of its tree.
    const auto scanAndHandOver = [&](const std::string& scan, const std::string& handOver) {
        meter.reset();
        QObject splitter;
        QObject::connect(&state, &qnt::AppState::isScanningChanged, &splitter, [&] {
            if (!state.isScanning()) {
                phases.push_back({scan, meter.longestMilliseconds(), meter.longestWorkMilliseconds()});
                meter.reset();
            }
        });
        state.performScan(folder);
        if (!runUntil([&] { return !state.isScanning(); }, 30 * 60 * 1000)) {
            std::fprintf(stderr, "bench_window_stall: the scan of %s did not end\n", folder.c_str());
            return false;
        }
        settle(2000);
        phases.push_back({handOver, meter.longestMilliseconds(), meter.longestWorkMilliseconds()});
        return state.rootNode() != nullptr;
    };
    const auto show = [&](const std::string& name, qnt::AppState::Section section, int milliseconds) {
        meter.reset();
        state.setSection(section);
        settle(milliseconds);
        phases.push_back({name, meter.longestMilliseconds(), meter.longestWorkMilliseconds()});
    };

    if (!scanAndHandOver("scan, its progress shown", "hand-over to the analysis page")) {
        std::fprintf(stderr, "bench_window_stall: the scan of %s gave no tree\n", folder.c_str());
        return 1;
    }
    const auto files = state.rootNode()->fileCount;
    show("large-files page shown and listed", qnt::AppState::Section::largeFiles, 3000);
    show("overview page shown", qnt::AppState::Section::overview, 1000);
    show("duplicates page shown", qnt::AppState::Section::duplicates, 1000);
    if (!scanAndHandOver("rescan over the tree shown", "hand-over of the new tree (the old one dropped)")) {
        return 1;
    }
    meter.reset();
    state.clearScanResults();
    settle(2000);
    phases.push_back({"Settings -> Clear", meter.longestMilliseconds(), meter.longestWorkMilliseconds()});

    std::printf("scanned %s: %lld files\n", folder.c_str(), static_cast<long long>(files));
    double longest = 0;
    double longestWork = 0;
    for (const Phase& phase : phases) {
        std::printf("  %-48s longest stall %7.1f ms  (main thread at work %6.1f ms)\n", phase.name.c_str(),
                    phase.longest, phase.longestWork);
        longest = std::max(longest, phase.longest);
        longestWork = std::max(longestWork, phase.longestWork);
    }
    std::printf("longest stall of the window: %.1f ms (%s 100 ms); longest the program kept it busy: %.1f ms\n",
                longest, longest < 100 ? "under" : "over", longestWork);
    return 0;
}
