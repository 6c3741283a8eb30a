#include "engine/DuplicateHashPool.h"

#include "platform/FileDescriptor.h"
#include "platform/PathReach.h"
#include "platform/WorkerThreads.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qnt::DuplicateFinder {

namespace {

constexpr std::size_t chunkSize = 1'048'576;

} // namespace

struct Resume {
    FileStamp version; // any write gives the file another change time
    Context context;
    off_t offset = 0; // bytes that went into the digest state
};

void ResumeDeleter::operator()(Resume* resume) const {
    delete resume;
}

void ContextDeleter::operator()(EVP_MD_CTX* context) const {
    EVP_MD_CTX_free(context);
}

namespace {

// A write always gives a file a new change time, but one on the file system's coarse clock: a
// write in the same tick as the change time seen here would go unnoticed. Only a file that has
// not changed for a while before it was read can be recognised as unchanged later on.
bool settledBeforeReading(const struct stat& st) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return st.st_ctim.tv_sec + 2 < now.tv_sec;
}

// The digest HashPool describes, read with the given context and buffer.
Hashed hashFile(const HashJob& job, const ScanCancellation& cancellation, EVP_MD_CTX* context, const EVP_MD* sha256,
                std::vector<unsigned char>& buffer) {
    Hashed outcome;
    // A file deep in the tree lies past the path length the kernel takes at once: it is reached
    // relative to a folder on the way, as the scan reached it.
    const FileDescriptor fd = PathReach::openItem(job.path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd.get() < 0) {
        return outcome;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != job.logicalSize) {
        return outcome;
    }
    const FileStamp version = FileStamp::of(st);
    outcome.identity = version.identity;
    outcome.modified = version.modified;
    outcome.changed = version.changed;
    // O_NONBLOCK stays: reads of a regular file ignore it, and should one ever answer EAGAIN the
    // file is dropped like any other that fails to read.
    const bool goOn = job.partial != nullptr && job.partial->context && job.partial->version == version;
    if (goOn ? EVP_MD_CTX_copy_ex(context, job.partial->context.get()) != 1
             : EVP_DigestInit_ex(context, sha256, nullptr) != 1) {
        return outcome;
    }
    off_t offset = goOn ? job.partial->offset : 0;
    if (job.limit < 0 && st.st_size - offset > static_cast<off_t>(chunkSize)) {
        ::posix_fadvise(fd.get(), offset, 0, POSIX_FADV_SEQUENTIAL);
    }
    std::int64_t remaining = job.limit < 0 ? INT64_MAX : job.limit - offset;
    while (remaining > 0) {
        if (cancellation.isCancelled()) {
            return outcome;
        }
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(remaining, chunkSize));
        ssize_t got;
        do {
            got = ::pread(fd.get(), buffer.data(), want, offset);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            return outcome;
        }
        if (got == 0) {
            outcome.wholeFile = true;
            break;
        }
        EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(got));
        remaining -= got;
        offset += got;
    }
    if (job.limit >= 0 && !outcome.wholeFile && settledBeforeReading(st)) {
        std::unique_ptr<Resume, ResumeDeleter> resume(new Resume);
        resume->version = version;
        resume->offset = offset;
        resume->context.reset(EVP_MD_CTX_new());
        if (resume->context && EVP_MD_CTX_copy_ex(resume->context.get(), context) == 1) {
            outcome.resume = std::move(resume);
        }
    }
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
        return outcome;
    }
    outcome.digest = digest;
    return outcome;
}

} // namespace

HashPool::HashPool(std::size_t count, JobOf jobOf, const ScanCancellation& cancellation)
    : m_count(count), m_jobOf(std::move(jobOf)), m_cancellation(cancellation) {
    const auto workers = std::min<std::size_t>(std::min(availableCores(), 16u), m_count);
    m_slots.resize(std::min<std::size_t>(std::max<std::size_t>(1, m_count), kWindow));
    m_sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // Fewer workers than wanted share the jobs; with none at all the caller's thread hashes each
    // file when it asks for it.
    m_workers.emplace(workers, [this](std::size_t) { work(); });
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_space.notify_all();
    m_workers->join();
    EVP_MD_free(m_sha256);
}

Hashed HashPool::take() {
    const std::size_t index = m_taken;
    if (m_workers->started() == 0) {
        ++m_taken;
        return hashInline(index);
    }
    Slot& slot = m_slots[index % m_slots.size()];
    std::unique_lock lock(m_lock);
    m_waitingFor = index;
    m_ready.wait(lock, [&] { return slot.ready && slot.index == index; });
    m_waitingFor = kNobody;
    Hashed outcome = std::move(slot.outcome);
    slot.ready = false;
    ++m_taken;
    const bool wake = m_workersWaiting > 0 && freeSlots() >= refill();
    lock.unlock();
    if (wake) {
        m_space.notify_all();
    }
    return outcome;
}

void HashPool::work() {
    std::vector<unsigned char> buffer(chunkSize);
    Context context(EVP_MD_CTX_new());
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(m_lock);
            // A job is claimed only inside the window. A worker that finds it full waits
            // until the caller has taken a good part of it, so that a caller held up for a
            // while does not then wake a worker per outcome.
            if (m_next < m_count && m_next >= m_taken + m_slots.size()) {
                ++m_workersWaiting;
                m_space.wait(lock, [&] { return m_stop || m_next >= m_count || freeSlots() >= refill(); });
                --m_workersWaiting;
            }
            if (m_next >= m_count || m_stop) {
                return;
            }
            index = m_next++;
        }
        Hashed outcome;
        if (context != nullptr && m_sha256 != nullptr) {
            outcome = hashFile(m_jobOf(index), m_cancellation, context.get(), m_sha256, buffer);
        }
        bool wake = false;
        {
            std::lock_guard lock(m_lock);
            Slot& slot = m_slots[index % m_slots.size()];
            slot.index = index;
            slot.outcome = std::move(outcome);
            slot.ready = true;
            wake = m_waitingFor == index;
        }
        if (wake) {
            m_ready.notify_one();
        }
    }
}

Hashed HashPool::hashInline(std::size_t index) {
    if (!m_inlineContext) {
        m_inlineContext.reset(EVP_MD_CTX_new());
        m_inlineBuffer.resize(chunkSize);
    }
    if (!m_inlineContext || m_sha256 == nullptr) {
        return {};
    }
    return hashFile(m_jobOf(index), m_cancellation, m_inlineContext.get(), m_sha256, m_inlineBuffer);
}

} // namespace qnt::DuplicateFinder
