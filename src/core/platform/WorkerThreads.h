#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace qnt {

// The CPUs this process may run on (its affinity mask, which a container or `taskset` narrows,
// not the machine's count), at least 1.
[[nodiscard]] unsigned availableCores();

// Up to `count` threads, each running work(index) with an index of its own from 0 to
// started() - 1, all joined by join() or when the object goes. A thread the system refuses to
// start (no memory, a process or thread limit reached) is not retried and neither are the ones
// after it: fewer run, possibly none. Whoever hands work to them must give the same result with
// any number of them, the caller's own thread doing the work when none started.
class WorkerThreads {
public:
    WorkerThreads(std::size_t count, const std::function<void(std::size_t)>& work);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    [[nodiscard]] std::size_t started() const { return m_threads.size(); }
    // Waits for every thread to return; nothing runs afterwards.
    void join();

private:
    std::vector<std::thread> m_threads;
};

// Runs work(index) on the caller's thread (index 0) and on up to count - 1 more threads (count 0
// counts as 1), and returns once every one has returned. How many run is known only as they come:
// work takes its items from a shared queue or counter, so that the caller's thread alone, should
// no other start, still does them all.
void runOnWorkers(std::size_t count, const std::function<void(std::size_t)>& work);

// For tests: while an object lives, the next `starts` threads WorkerThreads starts (in the whole
// process) start, and every start after them fails the way the system fails one.
class ThreadStartLimit {
public:
    explicit ThreadStartLimit(std::size_t starts);
    ~ThreadStartLimit();
    ThreadStartLimit(const ThreadStartLimit&) = delete;
    ThreadStartLimit& operator=(const ThreadStartLimit&) = delete;
};

} // namespace qnt
