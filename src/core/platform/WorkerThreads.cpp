#include "platform/WorkerThreads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <system_error>

namespace qnt {

namespace {

// Starts still allowed under a ThreadStartLimit; negative while there is none.
std::atomic<std::int64_t> startsLeft{-1};

std::thread startThread(const std::function<void(std::size_t)>& work, std::size_t index) {
    std::int64_t left = startsLeft.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) {
            // What std::thread throws when the system has no room for another thread.
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread start refused");
        }
        if (startsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            break;
        }
    }
    return std::thread(work, index);
}

} // namespace

unsigned availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerThreads::WorkerThreads(std::size_t count, const std::function<void(std::size_t)>& work) {
    try {
        m_threads.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            m_threads.push_back(startThread(work, i));
        }
    } catch (const std::system_error&) {
        // The threads that did start carry the work between them.
    } catch (const std::bad_alloc&) {
        // No memory for a thread's start-up state: the same as a refused start.
    }
}

WorkerThreads::~WorkerThreads() {
    join();
}

void WorkerThreads::join() {
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    m_threads.clear();
}

void runOnWorkers(std::size_t count, const std::function<void(std::size_t)>& work) {
    WorkerThreads others(count > 1 ? count - 1 : 0, [&work](std::size_t index) { work(index + 1); });
    work(0);
    others.join();
}

ThreadStartLimit::ThreadStartLimit(std::size_t starts) {
    startsLeft.store(static_cast<std::int64_t>(starts));
}

ThreadStartLimit::~ThreadStartLimit() {
    startsLeft.store(-1);
}

} // namespace qnt
