#include "engine/DuplicateFinder.h"

#include "engine/DuplicateHashPool.h"
#include "engine/DuplicateProgressReporter.h"
#include "platform/FileIdentity.h"
#include "platform/PathUtils.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <compare>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace qnt {

std::int64_t DuplicateGroup::length() const {
    return !files.empty() && files.front() ? files.front()->logicalSize : 0;
}

std::int64_t DuplicateGroup::freedByDeleting(const FileNode& file) {
    return file.size - file.bytesKeptByOtherNames();
}

std::int64_t DuplicateGroup::wastedBytes() const {
    std::int64_t bytes = 0;
    for (std::size_t i = 1; i < files.size(); ++i) {
        bytes += files[i] ? freedByDeleting(*files[i]) : 0;
    }
    return bytes;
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

constexpr std::int64_t partialLimit = 65'536;
// Files that share their first 64 KiB share their first 4 KiB: a file whose first 4 KiB no other
// candidate has can be left alone in its first-stage bucket without reading the rest.
constexpr std::int64_t fingerprintLimit = 4096;

struct DigestHash {
    std::size_t operator()(const Digest& d) const noexcept {
        std::size_t h;
        std::memcpy(&h, d.data(), sizeof h);
        return h;
    }
};

// Files of different lengths never hold the same bytes, whatever their first bytes say: the
// digests of the first stages are told apart by length too, so that no file is read further
// only because a file of another length starts the same way.
struct LengthDigest {
    std::int64_t length = 0;
    Digest digest{};

    bool operator==(const LengthDigest&) const = default;
    auto operator<=>(const LengthDigest&) const = default;
};

struct LengthDigestHash {
    std::size_t operator()(const LengthDigest& key) const noexcept {
        return DigestHash{}(key.digest) ^ std::hash<std::int64_t>{}(key.length);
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

// The file nodes of root's subtree whose length reaches minSize, in the tree's collection order
// (an explicit stack, last child examined first). Files outside an absolute folder path (a
// subtree cut off from its tree) would name some other file and are left out.
Snapshot snapshotFiles(const FileNode::Ptr& root, std::int64_t minSize, TreeGuard* guard) {
    std::shared_lock<TreeGuard> lock;
    if (guard != nullptr) {
        lock = std::shared_lock<TreeGuard>(*guard);
    }
    Snapshot snapshot;
    if (!root) {
        return snapshot;
    }
    // The walk's own floor is on allocated sizes: a sparse copy can take far fewer blocks than
    // its length, so the floor on lengths is applied here instead. A folder's path is kept once
    // for all its files, and only for a folder that holds one.
    std::unordered_map<std::size_t, std::uint32_t> kept;
    root->walkFilesByFolder(
        std::numeric_limits<std::int64_t>::min(),
        [&](const FileNode::Ptr& file, const std::string& folderPath, std::size_t folder) {
            if (file->logicalSize < minSize || !PathUtils::isAbsolute(folderPath)) {
                return;
            }
            const auto [at, first] = kept.try_emplace(folder, static_cast<std::uint32_t>(snapshot.folders.size()));
            if (first) {
                snapshot.folders.push_back(folderPath);
            }
            snapshot.files.push_back({file, file->size, file->logicalSize, file->modifiedAt, at->second});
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
    FileStamp stamp;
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
                                      [&](const Member& kept) { return kept.stamp.identity == member.stamp.identity; });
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

// Runs of equal lengths and digests among the candidates that have a digest, each run in
// candidate order, the runs in the order of their first candidate: the buckets a map filled in
// candidate order would give, without a list per key (most keys, on most trees, belong to one
// file only).
template <typename LengthOf>
std::vector<std::vector<std::uint32_t>> sharedBuckets(const std::vector<Hashed>& hashed, const LengthOf& lengthOf) {
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < hashed.size(); ++i) {
        if (hashed[i].digest) {
            order.push_back(static_cast<std::uint32_t>(i));
        }
    }
    const auto keyOf = [&](std::uint32_t i) { return LengthDigest{lengthOf(i), *hashed[i].digest}; };
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keyOf(a) < keyOf(b); });
    std::vector<std::vector<std::uint32_t>> buckets;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t end = i + 1;
        while (end < order.size() && keyOf(order[end]) == keyOf(order[i])) {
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
    ProgressReporter reporter(progress);

    const Snapshot snapshot = snapshotFiles(root, minSize, treeGuard);
    const std::vector<Entry>& files = snapshot.files;
    const auto n = static_cast<std::int64_t>(files.size());
    reporter.always({Phase::collecting, 0, n, 0, {}});

    // Candidates, as indices into the file list: files with another of their length.
    std::vector<std::uint32_t> candidates;
    {
        std::unordered_map<std::int64_t, std::vector<std::uint32_t>> byLength;
        for (std::size_t i = 0; i < files.size(); ++i) {
            byLength[files[i].logicalSize].push_back(static_cast<std::uint32_t>(i));
        }
        for (const auto& [length, bucket] : byLength) {
            if (bucket.size() >= 2) {
                candidates.insert(candidates.end(), bucket.begin(), bucket.end());
            }
        }
    }
    const auto c = static_cast<std::int64_t>(candidates.size());
    const auto entryOf = [&](std::size_t i) -> const Entry& { return files[candidates[i]]; };
    const auto lengthOf = [&](std::size_t i) { return entryOf(i).logicalSize; };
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
    std::unordered_map<LengthDigest, int, LengthDigestHash> fingerprints;
    for (std::uint32_t i : longJobs) {
        if (hashed[i].digest) {
            ++fingerprints[{lengthOf(i), *hashed[i].digest}];
        }
    }
    std::vector<std::uint32_t> partialJobs;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!opened(i)) {
            continue;
        }
        if (isLong(i)) {
            if (hashed[i].digest && fingerprints[{lengthOf(i), *hashed[i].digest}] >= 2) {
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
    const std::vector<std::vector<std::uint32_t>> shared = sharedBuckets(hashed, lengthOf);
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
                    full.add(
                        *outcome.digest,
                        {&entryOf(i), {outcome.identity, entryOf(i).logicalSize, outcome.modified, outcome.changed}});
                    bytesRead += entryOf(i).logicalSize;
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
                    group.found.push_back(member.stamp);
                }
                groups.push_back(std::move(group));
            }
        }
    }

    reporter.always({Phase::done, n, total, bytesRead, {}});
    // What a group wastes depends on the other names its files have, which the tree knows.
    std::vector<std::pair<std::int64_t, DuplicateGroup>> ranked;
    ranked.reserve(groups.size());
    {
        std::shared_lock<TreeGuard> lock;
        if (treeGuard != nullptr) {
            lock = std::shared_lock<TreeGuard>(*treeGuard);
        }
        for (auto& group : groups) {
            const std::int64_t wasted = group.wastedBytes();
            ranked.emplace_back(wasted, std::move(group));
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return a.second.size > b.second.size;
    });
    std::vector<DuplicateGroup> result;
    result.reserve(ranked.size());
    for (auto& [wasted, group] : ranked) {
        result.push_back(std::move(group));
    }
    return result;
}

} // namespace DuplicateFinder
} // namespace qnt
