#pragma once

#include "engine/ScanCancellation.h"
#include "platform/FileIdentity.h"
#include "platform/WorkerThreads.h"

#include <openssl/types.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The reading side of the duplicate finder: SHA-256 digests of whole files or of their first
// bytes, several files at once, handed back in the order they were asked for.

namespace qnt::DuplicateFinder {

using Digest = std::array<unsigned char, 32>;

// The digest state after a limited read, kept so that a longer digest of the unchanged file can
// go on from there instead of reading its start again.
struct Resume;
struct ResumeDeleter {
    void operator()(Resume* resume) const;
};

// What hashing one file leaves for the stages after it.
struct Hashed {
    std::optional<Digest> digest;
    // The read met the end of the file before the limit: the digest covers the whole content.
    bool wholeFile = false;
    // The file as it was read (its length is the job's): which file, and its modification and
    // change times (FileStamp::modified, FileStamp::changed). Zero when it could not be opened as
    // the regular file of that length.
    FileIdentity identity;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    // Kept only after a limited read of a file that had not changed for a while before it.
    std::unique_ptr<Resume, ResumeDeleter> resume;
};

struct HashJob {
    std::string path;
    std::int64_t logicalSize = 0;
    std::int64_t limit = -1;         // < 0: the whole file
    const Resume* partial = nullptr; // the earlier digest state to go on from, if any
};

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const;
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// Hashes jobs 0 .. count-1 on worker threads while the calling thread takes the outcomes strictly
// in that order, so the caller sees exactly the sequence a one-file-at-a-time run would produce;
// only the reading overlaps. The workers run at most a window of jobs ahead of the caller, and
// an outcome is held only until the caller takes it: memory does not grow with the job count.
//
// Each job is the SHA-256 of the first limit bytes of a file (the whole file when limit < 0).
// The path may have changed since the scan: a link is not followed, a pipe or device is not
// waited on or read, and a file whose length is no longer the recorded one gets no digest.
class HashPool {
public:
    using JobOf = std::function<HashJob(std::size_t)>;

    HashPool(std::size_t count, JobOf jobOf, const ScanCancellation& cancellation);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Blocks until the next job in order is done and hands its outcome over.
    Hashed take();

private:
    // How far the workers may run ahead of the caller: enough to keep them busy on small files
    // while the caller's thread waits for a core on a loaded machine, few enough that the
    // outcomes waiting to be taken stay small (about a hundred bytes each, more only for the
    // digest states of files of 64 KiB and more).
    static constexpr std::size_t kWindow = 16384;

    // Jobs of the window not yet claimed (call under the lock).
    [[nodiscard]] std::size_t freeSlots() const { return m_taken + m_slots.size() - m_next; }
    [[nodiscard]] std::size_t refill() const { return std::max<std::size_t>(1, m_slots.size() / 8); }
    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

    struct Slot {
        std::size_t index = 0;
        bool ready = false;
        Hashed outcome;
    };

    void work();
    Hashed hashInline(std::size_t index);

    const std::size_t m_count;
    const JobOf m_jobOf;
    const ScanCancellation& m_cancellation;
    EVP_MD* m_sha256 = nullptr;
    // Blocking, not spinning: the caller's thread would otherwise take a core from the workers.
    std::mutex m_lock;
    std::condition_variable m_ready; // the job the caller waits for is done
    std::condition_variable m_space; // the caller took an outcome, or the pool is stopping
    std::vector<Slot> m_slots;
    std::size_t m_next = 0;
    std::size_t m_taken = 0;
    std::size_t m_waitingFor = kNobody;
    std::size_t m_workersWaiting = 0;
    bool m_stop = false;
    Context m_inlineContext;
    std::vector<unsigned char> m_inlineBuffer;
    // Last: the workers start once everything they read is in place.
    std::optional<WorkerThreads> m_workers;
};

} // namespace qnt::DuplicateFinder
