// How long the main thread keeps the window from answering: a timer on it ticks every 5 ms, and
// the longest gap between two ticks is the longest the window did not answer. Beside it stands the
// longest the main thread itself worked between two ticks: on a busy machine a gap holds time the
// system gave to other programs (and to the program's own threads), which no change of the
// window's work shortens. For the tools in bench/ that watch the window at work.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QNT_BENCH_CALLGRIND 1
#endif

namespace qnt::bench {

// The main thread's CPU time so far, in nanoseconds.
inline qint64 mainThreadCpu() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Under callgrind (`valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes TOOL`)
// each step's instructions are counted on their own and dumped under its name, a figure the
// machine's load does not change; the program runs many times slower there, so a step is given
// that much longer to settle, and the ticks, which would count many times over, stop. Elsewhere
// these do nothing.
class CountedStep {
public:
    static bool profiling() {
#ifdef QNT_BENCH_CALLGRIND
        return RUNNING_ON_VALGRIND != 0;
#else
        return false;
#endif
    }
    // The time a step that takes `milliseconds` to settle is given here.
    static int settleTime(int milliseconds) {
        return profiling() ? milliseconds * 40 : milliseconds;
    }
    static void begin() {
#ifdef QNT_BENCH_CALLGRIND
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
#endif
        counting() = true;
    }
    // Dumps what was counted since begin(), if anything was.
    static void end(const std::string& name) {
        if (!std::exchange(counting(), false)) {
            return;
        }
#ifdef QNT_BENCH_CALLGRIND
        CALLGRIND_DUMP_STATS_AT(name.c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
#else
        (void)name;
#endif
    }

private:
    static bool& counting() {
        static bool on = false;
        return on;
    }
};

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
        if (!CountedStep::profiling()) {
            m_timer.start();
        }
    }
    void reset() {
        m_last = m_clock.nsecsElapsed();
        m_start = m_last;
        m_lastCpu = mainThreadCpu();
        m_startCpu = m_lastCpu;
        m_longest = 0;
        m_longestWork = 0;
    }
    // What the ticks themselves cost the main thread while nothing else runs, taken over that many
    // milliseconds of an idle event loop: left out of totalWorkMilliseconds() from then on, so
    // that a step given a second to settle is not charged a second of ticks. In ms per second.
    double calibrate(int milliseconds) {
        reset();
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 elapsed = m_clock.nsecsElapsed() - m_start;
        m_idleShare =
            elapsed > 0 ? static_cast<double>(mainThreadCpu() - m_startCpu) / static_cast<double>(elapsed) : 0;
        reset();
        return m_idleShare * 1000;
    }
    // The longest gap so far and the longest work in one, the one still open included, in ms.
    [[nodiscard]] double longestMilliseconds() {
        tick();
        return static_cast<double>(m_longest) / 1e6;
    }
    [[nodiscard]] double longestWorkMilliseconds() const { return static_cast<double>(m_longestWork) / 1e6; }
    // All the main thread worked since the last reset, in ms, less what the ticks cost it idle
    // (calibrate): a step's work spread over many turns of the event loop keeps the window
    // answering and yet costs the user this much.
    [[nodiscard]] double totalWorkMilliseconds() const {
        const double ticks = m_idleShare * static_cast<double>(m_clock.nsecsElapsed() - m_start);
        return std::max(0.0, static_cast<double>(mainThreadCpu() - m_startCpu) - ticks) / 1e6;
    }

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
    qint64 m_start = 0;
    qint64 m_lastCpu = 0;
    double m_idleShare = 0;
    qint64 m_startCpu = 0;
    qint64 m_longest = 0;
    qint64 m_longestWork = 0;
};

// Runs the event loop until done() holds (checked every 10 ms) or the time is up; false then.
inline bool runUntil(const std::function<bool()>& done, int milliseconds) {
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

// Runs the event loop for that long, with no timer of its own on the way.
inline void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Holds a worker at a point of its work, once armed, until the main thread opens it: where the
// window's work for a step starts as a worker hands its result over, a moment the window itself
// does not show, the bench begins to count there.
class WorkerGate {
public:
    void arm() {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_open = false;
    }
    // On the worker: holds here while armed, at most a few minutes, should the bench be gone.
    void pass() {
        std::unique_lock lock(m_mutex);
        if (!std::exchange(m_armed, false)) {
            return;
        }
        m_waiting = true;
        m_opened.wait_for(lock, std::chrono::minutes(5), [this] { return m_open; });
        m_waiting = false;
    }
    [[nodiscard]] bool waiting() {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_armed = false;
    bool m_open = false;
    bool m_waiting = false;
};

} // namespace qnt::bench
