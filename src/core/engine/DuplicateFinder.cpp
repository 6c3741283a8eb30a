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
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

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

// What the run needs of one file node, copied from the tree under its guard.
struct Entry {
    FileNode::Ptr node;
    std::string path;
    std::int64_t size = 0;
    std::int64_t logicalSize = 0;
    std::optional<FileNode::TimePoint> modifiedAt;
};

// The file nodes of root's subtree with size >= minSize, in the tree's collection order (an
// explicit stack, last child examined first).
std::vector<Entry> snapshotFiles(const FileNode::Ptr& root, std::int64_t minSize, TreeGuard* guard) {
    std::shared_lock<TreeGuard> lock;
    if (guard != nullptr) {
        lock = std::shared_lock<TreeGuard>(*guard);
    }
    std::vector<Entry> entries;
    if (!root) {
        return entries;
    }
    for (auto& [node, path] : root->collectFilesWithPaths(minSize)) {
        if (PathUtils::isAbsolute(path)) {
            entries.push_back({node, std::move(path), node->size, node->logicalSize, node->modifiedAt});
        }
    }
    return entries;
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

struct HashOutcome {
    std::optional<Digest> digest;
    FileVersion version;
    // The read met the end of the file before the limit: the digest covers the whole content.
    bool wholeFile = false;
    // The digest state after the limit, kept so that a longer digest of the unchanged file can go
    // on from there instead of reading its start again; resumeOffset bytes went into it.
    Context resume;
    off_t resumeOffset = 0;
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
    const Entry* entry;
    std::int64_t limit;         // < 0: the whole file
    const HashOutcome* partial; // the first-stage outcome to go on from, if any
};

// SHA-256 of the first limit bytes (the whole file when limit < 0). The path may have changed
// since the scan: a link is not followed, a pipe or device is not waited on or read, and a file
// whose length is no longer the recorded one is left out.
HashOutcome hashFile(const HashJob& job, const ScanCancellation& cancellation, EVP_MD_CTX* context,
                     const EVP_MD* sha256, std::vector<unsigned char>& buffer) {
    HashOutcome outcome;
    const FileDescriptor fd(::open(job.entry->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        return outcome;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != job.entry->logicalSize) {
        return outcome;
    }
    outcome.version = FileVersion(st);
    // O_NONBLOCK stays: reads of a regular file ignore it, and should one ever answer EAGAIN the
    // file is dropped like any other that fails to read.
    const bool goOn = job.partial != nullptr && job.partial->resume && job.partial->version == outcome.version;
    if (goOn ? EVP_MD_CTX_copy_ex(context, job.partial->resume.get()) != 1
             : EVP_DigestInit_ex(context, sha256, nullptr) != 1) {
        return outcome;
    }
    off_t offset = goOn ? job.partial->resumeOffset : 0;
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
        outcome.resume.reset(EVP_MD_CTX_new());
        if (outcome.resume && EVP_MD_CTX_copy_ex(outcome.resume.get(), context) != 1) {
            outcome.resume.reset();
        }
        outcome.resumeOffset = offset;
    }
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
        return outcome;
    }
    outcome.digest = digest;
    return outcome;
}

// Hashes a list of jobs on worker threads, roughly in list order, while the calling thread
// takes the outcomes strictly in list order. The caller therefore sees exactly the sequence a
// one-file-at-a-time run would produce; only the reading overlaps.
class HashPool {
public:
    HashPool(std::vector<HashJob> jobs, const ScanCancellation& cancellation)
        : m_jobs(std::move(jobs)), m_outcomes(m_jobs.size()), m_ready(m_jobs.size(), 0), m_cancellation(cancellation) {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        const auto workers = std::min<std::size_t>(std::min(hardware, 16u), m_jobs.size());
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
        m_stop.store(true);
        for (auto& thread : m_threads) {
            thread.join();
        }
        EVP_MD_free(m_sha256);
    }
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Blocks until job index is done.
    HashOutcome& outcome(std::size_t index) {
        if (m_threads.empty() && !isReady(index)) {
            hashInline(index);
        }
        std::unique_lock lock(m_readyLock);
        m_readyChanged.wait(lock, [&] { return m_ready[index] != 0; });
        return m_outcomes[index];
    }

private:
    bool isReady(std::size_t index) {
        std::lock_guard lock(m_readyLock);
        return m_ready[index] != 0;
    }

    void work() {
        std::vector<unsigned char> buffer(chunkSize);
        Context context(EVP_MD_CTX_new());
        for (;;) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_jobs.size()) {
                break;
            }
            run(index, context.get(), buffer);
        }
    }

    void hashInline(std::size_t index) {
        if (!m_inlineContext) {
            m_inlineContext.reset(EVP_MD_CTX_new());
            m_inlineBuffer.resize(chunkSize);
        }
        run(index, m_inlineContext.get(), m_inlineBuffer);
    }

    void run(std::size_t index, EVP_MD_CTX* context, std::vector<unsigned char>& buffer) {
        if (!m_stop.load() && context != nullptr && m_sha256 != nullptr) {
            m_outcomes[index] = hashFile(m_jobs[index], m_cancellation, context, m_sha256, buffer);
        }
        {
            std::lock_guard lock(m_readyLock);
            m_ready[index] = 1;
        }
        m_readyChanged.notify_one();
    }

    std::vector<HashJob> m_jobs;
    std::vector<HashOutcome> m_outcomes;
    // Blocking, not spinning: the caller's thread would otherwise take a core from the workers.
    std::mutex m_readyLock;
    std::condition_variable m_readyChanged;
    std::vector<char> m_ready;
    const ScanCancellation& m_cancellation;
    EVP_MD* m_sha256 = nullptr;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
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
    void throttled(const DuplicateProgress& record) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last > throttleInterval) {
            m_last = now;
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
    const HashOutcome* outcome;
};

// Orders a full-digest bucket (oldest first, then path) and keeps one path per file.
std::vector<Member> orderAndMergeSameFiles(std::vector<Member> members) {
    std::vector<std::pair<std::string, Member>> keyed;
    keyed.reserve(members.size());
    for (const auto& member : members) {
        keyed.emplace_back(pathSortKey(member.entry->path), member);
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
        const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Member& kept) {
            return kept.outcome->version.identity == member.outcome->version.identity;
        });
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

} // namespace

std::vector<DuplicateGroup> find(const FileNode::Ptr& root, std::int64_t minSize, const ScanCancellation& cancellation,
                                 const ProgressCallback& progress, TreeGuard* treeGuard) {
    using Phase = DuplicateProgress::Phase;
    Reporter reporter(progress);

    const std::vector<Entry> files = snapshotFiles(root, minSize, treeGuard);
    const auto n = static_cast<std::int64_t>(files.size());
    reporter.always({Phase::collecting, 0, n, 0, {}});

    std::unordered_map<std::int64_t, std::vector<const Entry*>> bySize;
    for (const auto& entry : files) {
        bySize[entry.size].push_back(&entry);
    }
    std::vector<const Entry*> candidates;
    for (const auto& [size, bucket] : bySize) {
        if (bucket.size() >= 2) {
            candidates.insert(candidates.end(), bucket.begin(), bucket.end());
        }
    }
    const auto c = static_cast<std::int64_t>(candidates.size());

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
    std::vector<bool> opened(candidates.size());
    std::unordered_map<std::int64_t, int> shortLengths;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        opened[i] = !isUnderCloudDrive(candidates[i]->path);
        if (opened[i] && candidates[i]->logicalSize < partialLimit) {
            ++shortLengths[candidates[i]->logicalSize];
        }
    }
    std::vector<HashJob> firstJobs;
    std::vector<std::ptrdiff_t> firstJobOf(candidates.size(), -1);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto length = candidates[i]->logicalSize;
        if (opened[i] && (length >= partialLimit || shortLengths[length] >= 2)) {
            firstJobOf[i] = static_cast<std::ptrdiff_t>(firstJobs.size());
            firstJobs.push_back({candidates[i], length >= partialLimit ? fingerprintLimit : partialLimit, nullptr});
        }
    }
    HashPool firstPool(std::move(firstJobs), cancellation);
    const auto isLong = [&](std::size_t i) { return candidates[i]->logicalSize >= partialLimit; };
    std::unordered_map<Digest, int, DigestHash> fingerprints;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (firstJobOf[i] >= 0 && isLong(i)) {
            if (const auto& digest = firstPool.outcome(static_cast<std::size_t>(firstJobOf[i])).digest) {
                ++fingerprints[*digest];
            }
        }
    }
    std::vector<HashJob> headJobs;
    std::vector<std::ptrdiff_t> headJobOf(candidates.size(), -1);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (firstJobOf[i] >= 0 && isLong(i)) {
            const HashOutcome& fingerprint = firstPool.outcome(static_cast<std::size_t>(firstJobOf[i]));
            if (fingerprint.digest && fingerprints[*fingerprint.digest] >= 2) {
                headJobOf[i] = static_cast<std::ptrdiff_t>(headJobs.size());
                headJobs.push_back({candidates[i], partialLimit, &fingerprint});
            }
        }
    }
    DigestBuckets partial;
    HashPool headPool(std::move(headJobs), cancellation);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (cancellation.isCancelled()) {
            return {};
        }
        const HashOutcome* outcome = nullptr;
        if (headJobOf[i] >= 0) {
            outcome = &headPool.outcome(static_cast<std::size_t>(headJobOf[i]));
        } else if (firstJobOf[i] >= 0 && !isLong(i)) {
            outcome = &firstPool.outcome(static_cast<std::size_t>(firstJobOf[i]));
        }
        if (outcome != nullptr && outcome->digest) {
            partial.add(*outcome->digest, {candidates[i], outcome});
        }
        ++processed;
        reporter.throttled({Phase::hashing, processed, total, 0, candidates[i]->path});
    }

    // Second stage: whole contents of the files that share their first 64 KiB with another.
    std::vector<const std::vector<Member>*> shared;
    std::int64_t d = 0;
    for (const auto& [digest, members] : partial.buckets()) {
        if (members.size() >= 2) {
            shared.push_back(&members);
            d += static_cast<std::int64_t>(members.size());
        }
    }
    if (d >= 1) {
        total = n + d;
        reporter.always({Phase::hashing, n, total, 0, {}});
    }
    processed = n;

    // A file whose first read met its end already has its whole-content digest.
    std::vector<HashJob> fullJobs;
    for (const auto* members : shared) {
        for (const auto& member : *members) {
            if (!member.outcome->wholeFile) {
                fullJobs.push_back({member.entry, -1, member.outcome});
            }
        }
    }
    std::vector<DuplicateGroup> groups;
    {
        HashPool pool(std::move(fullJobs), cancellation);
        std::size_t nextJob = 0;
        for (const auto* members : shared) {
            if (cancellation.isCancelled()) {
                return {};
            }
            DigestBuckets full;
            for (const auto& member : *members) {
                if (cancellation.isCancelled()) {
                    return {};
                }
                const HashOutcome& outcome = member.outcome->wholeFile ? *member.outcome : pool.outcome(nextJob++);
                if (outcome.digest) {
                    full.add(*outcome.digest, {member.entry, &outcome});
                    bytesRead += member.entry->size;
                }
                ++processed;
                reporter.throttled({Phase::hashing, processed, total, bytesRead, member.entry->path});
            }
            for (const auto& [digest, sameContent] : full.buckets()) {
                if (sameContent.size() < 2) {
                    continue;
                }
                const std::vector<Member> distinct = orderAndMergeSameFiles(sameContent);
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
