#include "platform/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A sanitizer's allocator, which ignores trimming, replaces glibc's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QNT_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QNT_SANITIZER_ALLOCATOR 1
#endif

namespace qnt {
namespace {

#if defined(__GLIBC__) && !defined(QNT_SANITIZER_ALLOCATOR)
constexpr bool kAllocatorTrims = true;
#else
constexpr bool kAllocatorTrims = false;
#endif

// The heap's share of the resident size, in kB, from /proc/self/status; -1 when it cannot be read.
long anonymousKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("RssAnon:")) {
            return std::stol(line.substr(8));
        }
    }
    return -1;
}

// Why the give-back cannot be seen here, or nothing when it can.
std::string whyNotMeasurable() {
    if (!kAllocatorTrims) {
        return "the allocator in use ignores trimming (a sanitizer's, or not glibc's)";
    }
    if (anonymousKilobytes() < 0) {
        return "no RssAnon in /proc/self/status";
    }
    return {};
}

using Blocks = std::vector<std::unique_ptr<char[]>>;

constexpr std::size_t kBlockBytes = 200; // about a tree node with its name

// Many small blocks, each touched so that its page is resident.
void allocate(Blocks& blocks, std::size_t count) {
    blocks.reserve(blocks.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        blocks.emplace_back(new char[kBlockBytes]);
        blocks.back()[0] = static_cast<char>(i);
    }
}

// Many small blocks freed below one that stays, as a dropped tree leaves them: the allocator cannot
// shrink its heap from the top, so only the give-back hands those pages back.
TEST(FreedMemoryTest, PagesOfFreedSmallBlocksGoBackToTheSystem) {
    if (const std::string why = whyNotMeasurable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    constexpr std::size_t kBlocks = 256 * 1024; // 50 MB in all, like a tree of a quarter million folders
    Blocks blocks;
    allocate(blocks, kBlocks);
    const auto pin = std::make_unique<char[]>(kBlockBytes);
    pin[0] = 1;
    const long held = anonymousKilobytes();
    Blocks().swap(blocks);
    const long freed = anonymousKilobytes();
    FreedMemory::giveBack();
    const long givenBack = anonymousKilobytes();
    const long blockKilobytes = static_cast<long>(kBlocks * kBlockBytes / 1024);
    EXPECT_GT(freed - givenBack, blockKilobytes / 2)
        << "held " << held << " kB, after the free " << freed << " kB, after the give-back " << givenBack << " kB";
}

// A scan builds its tree on several worker threads, each allocating from a heap of its own, after
// the window has freed large image buffers; the tree is dropped on the main thread. What those
// heaps held goes back too, though each held less than twice such a buffer: left to itself, glibc
// would keep all of it at the heaps' tops.
TEST(FreedMemoryTest, PagesFreedFromTheHeapsOfWorkerThreadsGoBackToTheSystem) {
    if (const std::string why = whyNotMeasurable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    FreedMemory::holdThresholds();
    {
        // An image buffer of a large window, mapped on its own and freed.
        std::unique_ptr<char[]> image(new char[12 * 1024 * 1024]);
        image[0] = 1;
    }
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kBlocksEach = 40 * 1024; // 8 MB for each thread
    std::vector<Blocks> built(kThreads);
    {
        // All alive at once, so that each allocates from a heap of its own.
        std::latch allAllocated(kThreads);
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < kThreads; ++t) {
            workers.emplace_back([&built, &allAllocated, t] {
                allocate(built[t], kBlocksEach);
                allAllocated.arrive_and_wait();
            });
        }
    }
    const long held = anonymousKilobytes();
    built.clear();
    FreedMemory::giveBack();
    const long givenBack = anonymousKilobytes();
    const long blockKilobytes = static_cast<long>(kThreads * kBlocksEach * kBlockBytes / 1024);
    EXPECT_GT(held - givenBack, blockKilobytes / 2)
        << "held " << held << " kB, after the free and the give-back " << givenBack << " kB";
}

} // namespace
} // namespace qnt
