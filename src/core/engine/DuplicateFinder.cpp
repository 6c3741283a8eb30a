#include "engine/DuplicateFinder.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <openssl/evp.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace qnt {

std::int64_t DuplicateGroup::wastedBytes() const {
    if (files.empty()) {
        return 0;
    }
    return size * static_cast<std::int64_t>(files.size() - 1);
}

std::string DuplicateProgress::rawValue(Phase phase) {
    switch (phase) {
    case Phase::collecting:
        return "collecting";
    case Phase::hashing:
        return "hashing";
    case Phase::done:
        return "done";
    }
    return {};
}

std::optional<DuplicateProgress::Phase> DuplicateProgress::phaseFromRawValue(std::string_view raw) {
    for (Phase phase : {Phase::collecting, Phase::hashing, Phase::done}) {
        if (raw == rawValue(phase)) {
            return phase;
        }
    }
    return std::nullopt;
}

namespace DuplicateFinder {
namespace {

using Digest = std::array<unsigned char, 32>;

constexpr std::int64_t partialLimit = 65'536;
// Files that share their first 64 KiB share their first 4 KiB: a file whose first 4 KiB no other
// candidate has can be left alone in its first-stage bucket without reading the rest.
constexpr std::int64_t fingerprintLimit = 4096;
constexpr std::size_t chunkSize = 1'048'576;
constexpr auto throttleInterval = std::chrono::milliseconds(150);

struct DigestHash {
    std::size_t operator()(const Digest& d) const noexcept {
        std::size_t h;
        std::memcpy(&h, d.data(), sizeof h);
        return h;
    }
};

std::string toHex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return hex;
}

// What the run needs of one file node, copied from the tree under its guard. The path is not
// kept whole: the folder's path is shared by its files, and the name is the node's own (fixed
// for the node's life, which the entry holds).
struct Entry {
    FileNode::Ptr node;
    std::int64_t size = 0;
    std::int64_t logicalSize = 0;
    std::optional<FileNode::TimePoint> modifiedAt;
    std::uint32_t folder = 0;
};

struct Snapshot {
    std::vector<Entry> files;
    std::vector<std::string> folders;

    [[nodiscard]] std::string path(const Entry& entry) const {
        const std::string& folder = folders[entry.folder];
        std::string path;
        path.reserve(folder.size() + 1 + entry.node->name.size());
        path = folder;
        FileNode::appendChildName(path, entry.node->name);
        return path;
    }
};

// The file nodes of root's subtree with size >= minSize, in the tree's collection order (an
// explicit stack, last child examined first). Files outside an absolute folder path (a subtree
// cut off from its tree) would name some other file and are left out.
Snapshot snapshotFiles(const FileNode::Ptr& root, std::int64_t minSize, TreeGuard* guard) {
    std::shared_lock<TreeGuard> lock;
    if (guard != nullptr) {
        lock = std::shared_lock<TreeGuard>(*guard);
    }
    Snapshot snapshot;
    if (!root) {
        return snapshot;
    }
    root->walkFilesByFolder(
        minSize, [&](const std::string& path) { snapshot.folders.push_back(path); },
        [&](const FileNode::Ptr& file, std::size_t folder) {
            if (PathUtils::isAbsolute(snapshot.folders[folder])) {
                snapshot.files.push_back(
                    {file, file->size, file->logicalSize, file->modifiedAt, static_cast<std::uint32_t>(folder)});
            }
        });
    return snapshot;
}

// The needles are ASCII, and Unicode lower-casing maps no other character onto an ASCII one
// that could complete them, so an ASCII case-insensitive search gives the same answer.
bool containsIgnoringCase(std::string_view text, std::string_view lowerNeedle) {
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    return std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

bool isUnderCloudDrive(const std::string& path) {
    return containsIgnoringCase(path, "/library/cloudstorage/") ||
           containsIgnoringCase(path, "/library/mobile documents/");
}

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// Identifies one state of one file: any write changes its change time.
struct FileVersion {
    FileIdentity identity;
    off_t length = 0;
    struct timespec modified {};
    struct timespec changed {};

    explicit FileVersion(const struct stat& st)
        : identity(FileIdentity::of(st)), length(st.st_size), modified(st.st_mtim), changed(st.st_ctim) {}
    FileVersion() = default;
    [[nodiscard]] bool operator==(const FileVersion& o) const {
        return identity == o.identity && length == o.length && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The digest state after a limited read, kept so that a longer digest of the unchanged file can
// go on from there instead of reading its start again; `offset` bytes went into it.
struct Resume {
    FileVersion version;
    Context context;
    off_t offset = 0;
};

// What hashing one file leaves for the stages after it.
struct Hashed {
    std::optional<Digest> digest;
    FileIdentity identity;
    // The read met the end of the file before the limit: the digest covers the whole content.
    bool wholeFile = false;
    std::unique_ptr<Resume> resume;
};

// A write always gives a file a new change time, but one on the file system's coarse clock: a
// write in the same tick as the change time seen here would go unnoticed. Only a file that has
// not changed for a while before it was read can be recognised as unchanged later on.
bool settledBeforeReading(const struct stat& st) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return st.st_ctim.tv_sec + 2 < now.tv_sec;
}

struct HashJob {
    std::string path;
    std::int64_t logicalSize = 0;
    std::int64_t limit = -1;         // < 0: the whole file
    const Resume* partial = nullptr; // the earlier digest state to go on from, if any
};

// SHA-256 of the first limit bytes (the whole file when limit < 0). The path may have changed
// since the scan: a link is not followed, a pipe or device is not waited on or read, and a file
// whose length is no longer the recorded one is left out.
Hashed hashFile(const HashJob& job, const ScanCancellation& cancellation, EVP_MD_CTX* context, const EVP_MD* sha256,
                std::vector<unsigned char>& buffer) {
    Hashed outcome;
    const FileDescriptor fd(::open(job.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return outcome;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != job.logicalSize) {
        return outcome;
    }
    const FileVersion version(st);
    outcome.identity = version.identity;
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
        auto resume = std::make_unique<Resume>();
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

// Hashes jobs 0 .. count-1 on worker threads while the calling thread takes the outcomes strictly
// in that order, so the caller sees exactly the sequence a one-file-at-a-time run would produce;
// only the reading overlaps. The workers run at most a window of jobs ahead of the caller, and
// an outcome is held only until the caller takes it: memory does not grow with the job count.
class HashPool {
public:
    using JobOf = std::function<HashJob(std::size_t)>;

    HashPool(std::size_t count, JobOf jobOf, const ScanCancellation& cancellation)
        : m_count(count), m_jobOf(std::move(jobOf)), m_cancellation(cancellation) {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const auto workers = std::min<std::size_t>(std::min(hardware, 16u), m_count);
        m_slots.resize(std::min<std::size_t>(std::max<std::size_t>(1, m_count), kWindow));
        m_sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        try {
            for (std::size_t i = 0; i < workers; ++i) {
                m_threads.emplace_back([this] { work(); });
            }
        } catch (const std::system_error&) {
            // Fewer workers than wanted; with none at all the caller's thread hashes each file
            // when it asks for it.
        }
    }
    ~HashPool() {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_space.notify_all();
        for (auto& thread : m_threads) {
            thread.join();
        }
        EVP_MD_free(m_sha256);
    }
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Blocks until the next job in order is done and hands its outcome over.
    Hashed take() {
        const std::size_t index = m_taken;
        if (m_threads.empty()) {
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

    void work() {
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

    Hashed hashInline(std::size_t index) {
        if (!m_inlineContext) {
            m_inlineContext.reset(EVP_MD_CTX_new());
            m_inlineBuffer.resize(chunkSize);
        }
        if (!m_inlineContext || m_sha256 == nullptr) {
            return {};
        }
        return hashFile(m_jobOf(index), m_cancellation, m_inlineContext.get(), m_sha256, m_inlineBuffer);
    }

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
    std::vector<std::thread> m_threads;
    Context m_inlineContext;
    std::vector<unsigned char> m_inlineBuffer;
};

class Reporter {
public:
    explicit Reporter(const ProgressCallback& callback) : m_callback(callback) {}

    void always(const DuplicateProgress& record) const {
        if (m_callback) {
            m_callback(record);
        }
    }
    void startClock() { m_last = std::chrono::steady_clock::now(); }
    // The path is made only for a report that goes out.
    template <class PathOf> void throttled(DuplicateProgress record, const PathOf& pathOf) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last > throttleInterval) {
            m_last = now;
            record.currentPath = pathOf();
            always(record);
        }
    }

private:
    const ProgressCallback& m_callback;
    std::chrono::steady_clock::time_point m_last;
};

// Canonically composed form of a path for ordering; raw bytes when it is not UTF-8.
std::string pathSortKey(const std::string& path) {
    if (!PathUtils::isValidUtf8(path)) {
        return path;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc->isNormalizedUTF8(path, status)) {
        return path;
    }
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized);
    status = U_ZERO_ERROR;
    nfc->normalizeUTF8(0, path, sink, nullptr, status);
    return U_SUCCESS(status) ? normalized : path;
}

struct Member {
    const Entry* entry;
    FileIdentity identity;
};

// Orders a full-digest bucket (oldest first, then path) and keeps one path per file.
std::vector<Member> orderAndMergeSameFiles(const Snapshot& snapshot, const std::vector<Member>& members) {
    std::vector<std::pair<std::string, Member>> keyed;
    keyed.reserve(members.size());
    for (const auto& member : members) {
        keyed.emplace_back(pathSortKey(snapshot.path(*member.entry)), member);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const auto& da = a.second.entry->modifiedAt;
        const auto& db = b.second.entry->modifiedAt;
        if (da != db) {
            return !da.has_value() || (db.has_value() && *da < *db);
        }
        return a.first < b.first;
    });
    std::vector<Member> distinct;
    for (const auto& pair : keyed) {
        const Member& member = pair.second;
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const Member& kept) { return kept.identity == member.identity; });
        if (!seen) {
            distinct.push_back(member);
        }
    }
    return distinct;
}

// Buckets keyed by digest; bucket order is first-insertion order.
class DigestBuckets {
public:
    void add(const Digest& digest, Member member) {
        auto [it, inserted] = m_index.try_emplace(digest, m_buckets.size());
        if (inserted) {
            m_buckets.push_back({digest, {}});
        }
        m_buckets[it->second].second.push_back(member);
    }
    [[nodiscard]] const std::vector<std::pair<Digest, std::vector<Member>>>& buckets() const { return m_buckets; }

private:
    std::unordered_map<Digest, std::size_t, DigestHash> m_index;
    std::vector<std::pair<Digest, std::vector<Member>>> m_buckets;
};

// Runs of equal digests among the candidates that have one, each run in candidate order, the
// runs in the order of their first candidate: the buckets a map filled in candidate order would
// give, without a list per digest (most digests, on most trees, belong to one file only).
std::vector<std::vector<std::uint32_t>> sharedBuckets(const std::vector<Hashed>& hashed) {
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < hashed.size(); ++i) {
        if (hashed[i].digest) {
            order.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return *hashed[a].digest < *hashed[b].digest; });
    std::vector<std::vector<std::uint32_t>> buckets;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t end = i + 1;
        while (end < order.size() && *hashed[order[end]].digest == *hashed[order[i]].digest) {
            ++end;
        }
        if (end - i >= 2) {
            buckets.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                                 order.begin() + static_cast<std::ptrdiff_t>(end));
        }
        i = end;
    }
    std::sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return buckets;
}

} // namespace

std::vector<DuplicateGroup> find(const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& cancellation,
                                 const ProgressCallback& progress, TreeGuard* treeGuard) {
    using Phase = DuplicateProgress::Phase;
    Reporter reporter(progress);

    const Snapshot snapshot = snapshotFiles(root, minSize, treeGuard);
    const std::vector<Entry>& files = snapshot.files;
    const auto n = static_cast<std::int64_t>(files.size());
    reporter.always({Phase::collecting, 0, n, 0, {}});

    // Candidates, as indices into the file list: files with a size-mate.
    std::vector<std::uint32_t> candidates;
    {
        std::unordered_map<std::int64_t, std::vector<std::uint32_t>> bySize;
        for (std::size_t i = 0; i < files.size(); ++i) {
            bySize[files[i].size].push_back(static_cast<std::uint32_t>(i));
        }
        for (const auto& [size, bucket] : bySize) {
            if (bucket.size() >= 2) {
                candidates.insert(candidates.end(), bucket.begin(), bucket.end());
            }
        }
    }
    const auto c = static_cast<std::int64_t>(candidates.size());
    const auto entryOf = [&](std::size_t i) -> const Entry& { return files[candidates[i]]; };
    const auto pathOf = [&](std::size_t i) { return snapshot.path(entryOf(i)); };

    std::int64_t processed = n - c;
    std::int64_t total = std::max<std::int64_t>(1, n);
    std::int64_t bytesRead = 0;
    reporter.always({Phase::hashing, processed, total, 0, {}});
    reporter.startClock();

    // First stage: the first 64 KiB of every candidate.
    // A file shorter than 64 KiB is digested whole, so its first-stage digest can only equal that
    // of a file of the same length: with no other candidate of its length it would end up alone
    // in its bucket, and reading it would change nothing. A longer file is first fingerprinted by
    // its first 4 KiB, and only the files whose fingerprint another one shares are read on.
    // Either way the buckets, and so every count and report, come out as if each were read.
    std::vector<char> cloudFolder(snapshot.folders.size());
    for (std::size_t f = 0; f < snapshot.folders.size(); ++f) {
        cloudFolder[f] = isUnderCloudDrive(snapshot.folders[f] + "/") ? 1 : 0;
    }
    const auto isLong = [&](std::size_t i) { return entryOf(i).logicalSize >= partialLimit; };
    const auto opened = [&](std::size_t i) { return cloudFolder[entryOf(i).folder] == 0; };
    std::unordered_map<std::int64_t, int> shortLengths;
    std::vector<std::uint32_t> longJobs;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!opened(i)) {
            continue;
        }
        if (isLong(i)) {
            longJobs.push_back(static_cast<std::uint32_t>(i));
        } else {
            ++shortLengths[entryOf(i).logicalSize];
        }
    }
    // What each candidate's hashing left: after this stage, its first-stage digest (or none).
    std::vector<Hashed> hashed(candidates.size());
    {
        HashPool fingerprintPool(
            longJobs.size(),
            [&](std::size_t j) {
                const std::size_t i = longJobs[j];
                return HashJob{pathOf(i), entryOf(i).logicalSize, fingerprintLimit, nullptr};
            },
            cancellation);
        for (std::uint32_t i : longJobs) {
            if (cancellation.isCancelled()) {
                return {};
            }
            hashed[i] = fingerprintPool.take();
        }
    }
    std::unordered_map<Digest, int, DigestHash> fingerprints;
    for (std::uint32_t i : longJobs) {
        if (hashed[i].digest) {
            ++fingerprints[*hashed[i].digest];
        }
    }
    std::vector<std::uint32_t> partialJobs;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!opened(i)) {
            continue;
        }
        if (isLong(i)) {
            if (hashed[i].digest && fingerprints[*hashed[i].digest] >= 2) {
                partialJobs.push_back(static_cast<std::uint32_t>(i));
            } else {
                hashed[i] = {}; // alone with its first 4 KiB: alone with its first 64 KiB
            }
        } else if (shortLengths[entryOf(i).logicalSize] >= 2) {
            partialJobs.push_back(static_cast<std::uint32_t>(i));
        }
    }
    fingerprints = {};
    shortLengths = {};
    {
        HashPool partialPool(
            partialJobs.size(),
            [&](std::size_t j) {
                const std::size_t i = partialJobs[j];
                return HashJob{pathOf(i), entryOf(i).logicalSize, partialLimit, hashed[i].resume.get()};
            },
            cancellation);
        std::size_t nextJob = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (cancellation.isCancelled()) {
                return {};
            }
            if (nextJob < partialJobs.size() && partialJobs[nextJob] == i) {
                Hashed outcome = partialPool.take();
                hashed[i] = std::move(outcome);
                ++nextJob;
            }
            ++processed;
            reporter.throttled({Phase::hashing, processed, total, 0, {}}, [&] { return pathOf(i); });
        }
    }

    // Second stage: whole contents of the files that share their first 64 KiB with another.
    const std::vector<std::vector<std::uint32_t>> shared = sharedBuckets(hashed);
    std::int64_t d = 0;
    {
        std::vector<char> needed(candidates.size());
        for (const auto& bucket : shared) {
            d += static_cast<std::int64_t>(bucket.size());
            for (std::uint32_t i : bucket) {
                needed[i] = 1;
            }
        }
        // Only what the next stage reads stays: the digest states of the files it goes on with.
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (needed[i] == 0) {
                hashed[i].resume.reset();
            }
        }
    }
    if (d >= 1) {
        total = n + d;
        reporter.always({Phase::hashing, n, total, 0, {}});
    }
    processed = n;

    // A file whose first read met its end already has its whole-content digest.
    std::vector<std::uint32_t> fullJobs;
    for (const auto& bucket : shared) {
        for (std::uint32_t i : bucket) {
            if (!hashed[i].wholeFile) {
                fullJobs.push_back(i);
            }
        }
    }
    std::vector<DuplicateGroup> groups;
    {
        HashPool pool(
            fullJobs.size(),
            [&](std::size_t j) {
                const std::size_t i = fullJobs[j];
                return HashJob{pathOf(i), entryOf(i).logicalSize, -1, hashed[i].resume.get()};
            },
            cancellation);
        for (const auto& bucket : shared) {
            if (cancellation.isCancelled()) {
                return {};
            }
            DigestBuckets full;
            for (std::uint32_t i : bucket) {
                if (cancellation.isCancelled()) {
                    return {};
                }
                Hashed taken;
                const Hashed& outcome = hashed[i].wholeFile ? hashed[i] : (taken = pool.take());
                if (outcome.digest) {
                    full.add(*outcome.digest, {&entryOf(i), outcome.identity});
                    bytesRead += entryOf(i).size;
                }
                ++processed;
                reporter.throttled({Phase::hashing, processed, total, bytesRead, {}}, [&] { return pathOf(i); });
            }
            for (const auto& [digest, sameContent] : full.buckets()) {
                if (sameContent.size() < 2) {
                    continue;
                }
                const std::vector<Member> distinct = orderAndMergeSameFiles(snapshot, sameContent);
                if (distinct.size() < 2) {
                    continue;
                }
                DuplicateGroup group;
                group.id = toHex(digest);
                group.size = distinct.front().entry->size;
                for (const auto& member : distinct) {
                    group.files.push_back(member.entry->node);
                }
                groups.push_back(std::move(group));
            }
        }
    }

    reporter.always({Phase::done, n, total, bytesRead, {}});
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.wastedBytes() != b.wastedBytes()) {
            return a.wastedBytes() > b.wastedBytes();
        }
        return a.size > b.size;
    });
    return groups;
}

} // namespace DuplicateFinder
} // namespace qnt
