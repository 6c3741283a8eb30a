#include "platform/WorkerThreads.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qnt {
namespace {

// Every item of a job done once, whoever did it, and who did which.
struct SharedJob {
    static constexpr std::size_t kItems = 200;
    std::atomic<std::size_t> next{0};
    std::vector<std::atomic<int>> done = std::vector<std::atomic<int>>(kItems);
    std::mutex lock;
    std::set<std::size_t> indices;
    std::set<std::thread::id> threads;

    void work(std::size_t index) {
        {
            std::lock_guard guard(lock);
            indices.insert(index);
            threads.insert(std::this_thread::get_id());
        }
        for (std::size_t i = next++; i < kItems; i = next++) {
            done[i].fetch_add(1);
        }
    }
    [[nodiscard]] bool eachItemOnce() const {
        return std::all_of(done.begin(), done.end(), [](const std::atomic<int>& n) { return n.load() == 1; });
    }
};

std::set<std::size_t> range(std::size_t count) {
    std::set<std::size_t> indices;
    for (std::size_t i = 0; i < count; ++i) {
        indices.insert(i);
    }
    return indices;
}

TEST(WorkerThreads, AvailableCoresFollowTheAffinityMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(availableCores(), static_cast<unsigned>(CPU_COUNT(&set)));
    // Narrowed to one CPU (in a child, so that the suite keeps its own mask).
    const std::string narrowed = test::runAsUser(::getuid(), [] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        if (::sched_setaffinity(0, sizeof one, &one) != 0) {
            return std::string("cannot narrow");
        }
        return std::to_string(availableCores());
    });
    EXPECT_EQ(narrowed, "1");
}

// Starts refused after the first few: the threads that did start take indices from 0 up, and
// the work is still done whole, by them or by the caller's thread.
TEST(WorkerThreads, RefusedStartsLeaveFewerWorkersThatStillDoTheWholeJob) {
    struct Case {
        std::size_t count;
        std::optional<std::size_t> allowed; // nothing: no limit
        std::size_t started;
    };
    const Case cases[] = {
        {4, std::nullopt, 4}, {4, 0, 0}, {4, 1, 1}, {4, 3, 3}, {4, 9, 4}, {0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " wanted, " << (c.allowed ? std::to_string(*c.allowed) : "any")
                                        << " allowed");
        std::optional<ThreadStartLimit> limit;
        {
            if (c.allowed) {
                limit.emplace(*c.allowed);
            }
            SharedJob job;
            WorkerThreads threads(c.count, [&](std::size_t index) { job.work(index); });
            EXPECT_EQ(threads.started(), c.started);
            if (threads.started() == 0) {
                job.work(0); // the caller's thread, as every user of the helper does then
            }
            threads.join();
            EXPECT_EQ(threads.started(), 0u) << "nothing runs after join";
            EXPECT_TRUE(job.eachItemOnce());
            EXPECT_EQ(job.indices, range(std::max<std::size_t>(c.started, 1)));
        }
        {
            limit.reset();
            if (c.allowed) {
                limit.emplace(*c.allowed);
            }
            SharedJob job;
            runOnWorkers(c.count, [&](std::size_t index) { job.work(index); });
            EXPECT_TRUE(job.eachItemOnce());
            // The caller's thread always takes part; the others as far as they could start.
            const std::size_t runners = c.count == 0 ? 1 : std::min(c.count, (c.allowed ? *c.allowed : c.count) + 1);
            EXPECT_EQ(job.indices, range(runners));
            EXPECT_TRUE(job.threads.contains(std::this_thread::get_id()));
        }
    }
}

// The real refusal, not the test limit: a process that may not have one more process or thread
// (RLIMIT_NPROC, which binds only a user without administrator rights) gets no worker at all,
// and the caller's thread does the job alone.
TEST(WorkerThreads, ASystemThatRefusesEveryThreadLeavesTheCallersThreadAlone) {
    const std::string outcome = test::runUnprivileged([] {
        const struct rlimit none { 0, 0 };
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
            return std::string("cannot limit");
        }
        std::string verdict;
        {
            SharedJob job;
            WorkerThreads threads(4, [&](std::size_t index) { job.work(index); });
            verdict += "started " + std::to_string(threads.started());
        }
        SharedJob job;
        runOnWorkers(4, [&](std::size_t index) { job.work(index); });
        const bool alone = job.threads.size() == 1 && job.threads.contains(std::this_thread::get_id());
        verdict += job.eachItemOnce() && alone ? ", done alone" : ", not done alone";
        return verdict;
    });
    EXPECT_EQ(outcome, "started 0, done alone");
}

} // namespace
} // namespace qnt
