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
#include <ctime>
#include <functional>

namespace qnt::bench {

// The main thread's CPU time so far, in nanoseconds.
inline qint64 mainThreadCpu() {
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

inline void settle(int milliseconds) {
    (void)runUntil([] { return false; }, milliseconds);
}

} // namespace qnt::bench
