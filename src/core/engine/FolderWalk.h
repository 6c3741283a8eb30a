#pragma once

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The walk shared by the tree scanner and the single-path measurer. Every folder is opened
// relative to a folder that is already open, never by a full path the kernel may refuse as too
// long, and never through a symbolic link. Folders are listed by one or several threads; each
// folder is listed whole by one thread, which hands its entries to the visitor in the order the
// file system lists them, so whatever the visitor builds per folder does not depend on the
// number of threads.

namespace qnt::FolderWalk {

enum class Kind : std::uint8_t { directory, file, symlink, other, unreadableStatus };

// What the walk keeps of one entry of a listed folder.
struct Entry {
    FileIdentity identity;
    std::int64_t blocks = 0;
    std::int64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;
    std::uint64_t nlink = 0;
    std::uint32_t nameOffset = 0;
    std::uint32_t nameLength = 0;
    Kind kind = Kind::other;
    // An entry that could not be examined (unreadableStatus) for want of permission: the folder
    // may be listed but not entered.
    bool denied = false;
    // The root of a mounted file system (or of a bind mount); when the kernel cannot tell, every
    // folder is taken for one.
    bool mountRoot = false;
};

// Examines path (relative to the open folder dirfd, or AT_FDCWD) without following a link at its
// end; false when it cannot be examined.
[[nodiscard]] bool examine(int dirfd, const char* path, Entry& entry);
[[nodiscard]] inline std::int64_t allocatedSize(const Entry& entry) {
    return std::max<std::int64_t>(entry.blocks * 512, 0);
}
[[nodiscard]] inline std::int64_t logicalSize(const Entry& entry) {
    return std::max<std::int64_t>(entry.size, 0);
}

// The entries of one folder, each examined without following a link. The buffers are kept
// from one folder to the next.
class Listing {
public:
    // Lists the folder open at fd; false when the listing broke off (what was read is kept).
    bool read(int fd);
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    [[nodiscard]] std::string_view name(const Entry& entry) const {
        return {m_names.data() + entry.nameOffset, entry.nameLength};
    }

private:
    std::vector<Entry> m_entries;
    std::string m_names;
    std::vector<char> m_buffer;
};

// Opens the folder reached from the open folder `base` through `components`, following no link
// on the way; a path longer than the kernel takes in one call is gone down in pieces.
[[nodiscard]] FileDescriptor openBelow(int base, const std::vector<std::string_view>& components);
// Opens the folder at path (whole, as given), not following a link at its end.
[[nodiscard]] FileDescriptor openFolder(const std::string& path);
[[nodiscard]] FileDescriptor openFolderAt(int parent, const std::string& name);

// How many folders may stay open at once for their subfolders' sake, shared by all threads:
// `pins` stay open until each subfolder is open, `anchors` until their whole subtree is walked.
struct DescriptorBudget {
    std::size_t pins = 0;
    std::size_t anchors = 0;
};
[[nodiscard]] DescriptorBudget descriptorBudget();

// A folder farther than this from the nearest folder held open for good is held open itself
// (when the budget allows), so that re-reaching a folder from it stays one short call.
inline constexpr std::uint32_t kAnchorSteps = 256;
inline constexpr std::size_t kAnchorBytes = 2048;
inline constexpr std::uint64_t kCheckEvery = 1024;

// Visitor requirements (all calls of one folder come from the thread that lists it):
//   using Context = ...;       what the visitor keeps per folder (copyable)
//   struct Worker { ... };     per-thread state, default-constructible
//   std::optional<Context> enter(const Context& parent, const Entry&, std::string_view name, Worker&)
//       a subfolder entry (not one of its own ancestors): the context to walk it with, or none to skip it
//   void entry(const Context& folder, const Entry&, std::string_view name, Worker&)
//       any other entry
//   void opened(const Context& folder, Worker&)      the folder was opened and is being listed
//   void unreadable(const Context& folder, Worker&)  the folder could not be opened
//   void brokenListing(const Context& folder, Worker&)
template <class Visitor> class Walk {
public:
    using Context = typename Visitor::Context;
    using Worker = typename Visitor::Worker;
    // Called every kCheckEvery entries (one thread), or every few milliseconds once that many
    // entries were seen (several threads), on the thread that called run(); false stops the walk.
    using Checkpoint = std::function<bool()>;

    Walk(Visitor& visitor, unsigned threads) : m_visitor(visitor), m_threads(std::max(1u, threads)) {
        const DescriptorBudget budget = descriptorBudget();
        m_pinBudget = budget.pins;
        m_anchorBudget = budget.anchors;
        m_workers.reserve(m_threads);
        for (unsigned i = 0; i < m_threads; ++i) {
            m_workers.push_back(std::make_unique<WorkerSlot>());
        }
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // Walks the folder at rootPath, whose own entry is root. False when a checkpoint stopped it.
    bool run(const std::string& rootPath, const Entry& root, const Context& rootContext,
             const Checkpoint& checkpoint = {}) {
        m_rootPath = rootPath;
        m_checkpoint = &checkpoint;
        auto* task = new Task;
        task->identity = root.identity;
        task->context = rootContext;
        m_outstanding = 1;
        m_stack.push_back(task);
        if (!countEntry(*m_workers[0])) {
            drain();
            return false;
        }
        // Fewer threads than wanted share the folders between them; with none the caller's
        // thread walks alone.
        WorkerThreads threads(m_threads > 1 ? m_threads : 0, [this](std::size_t i) { work(*m_workers[i]); });
        if (threads.started() == 0) {
            m_parallel = false;
            work(*m_workers[0]);
        } else {
            coordinate();
            threads.join();
        }
        const bool stopped = m_stop.load();
        drain();
        return !stopped;
    }

    // Per-thread states, for the visitor to gather what its threads kept.
    template <class Function> void forEachWorker(Function&& function) {
        for (auto& slot : m_workers) {
            function(slot->state);
        }
    }

private:
    struct Task {
        Task* parent = nullptr;
        // The nearest folder above (or this one) whose descriptor stays open until its whole
        // subtree is walked.
        Task* anchor = nullptr;
        std::atomic<std::uint32_t> refs{1};
        // Subfolders not yet opened, while this folder's descriptor is held for them only.
        std::atomic<std::uint32_t> unopened{0};
        FileDescriptor fd;
        bool anchored = false;
        bool pinned = false;
        // The nearest folder at or above this one, below the root, that is a mount root: only a
        // folder reached through a mount can be one of its own ancestors.
        Task* mountRoot = nullptr;
        std::uint32_t stepsFromAnchor = 0;
        std::size_t bytesFromAnchor = 0;
        FileIdentity identity;
        Context context{};
        std::string name;
    };

    struct alignas(64) WorkerSlot {
        std::atomic<std::uint64_t> entries{0};
        Worker state{};
        Listing listing;
        std::vector<Task*> children;
        std::vector<std::string_view> components;
    };

    Visitor& m_visitor;
    unsigned m_threads;
    bool m_parallel = true;
    std::string m_rootPath;
    const Checkpoint* m_checkpoint = nullptr;
    std::vector<std::unique_ptr<WorkerSlot>> m_workers;
    std::size_t m_pinBudget = 0;
    std::size_t m_anchorBudget = 0;
    std::atomic<std::size_t> m_pins{0};
    std::atomic<std::size_t> m_anchors{0};
    std::atomic<bool> m_stop{false};

    std::mutex m_lock;
    std::condition_variable m_wake;     // work was added, or the walk ended
    std::condition_variable m_finished; // the walk ended (for the coordinating thread)
    std::vector<Task*> m_stack;
    std::size_t m_outstanding = 0; // folders found and not yet walked
    std::size_t m_idle = 0;        // threads waiting for a folder
    bool m_done = false;

    bool stopping() const { return m_stop.load(std::memory_order_relaxed); }

    // Counts one entry; false when the walk is to stop.
    bool countEntry(WorkerSlot& slot) {
        const std::uint64_t count = slot.entries.load(std::memory_order_relaxed) + 1;
        slot.entries.store(count, std::memory_order_relaxed);
        if (!m_parallel || m_threads == 1) {
            if (count % kCheckEvery == 0 && *m_checkpoint && !(*m_checkpoint)()) {
                m_stop.store(true);
            }
        }
        return !stopping();
    }

    std::uint64_t totalEntries() const {
        std::uint64_t total = 0;
        for (const auto& slot : m_workers) {
            total += slot->entries.load(std::memory_order_relaxed);
        }
        return total;
    }

    // The calling thread: reads the token and the clock (through the checkpoint) every few
    // milliseconds once the walk has seen kCheckEvery entries, until the threads are done.
    void coordinate() {
        for (;;) {
            {
                std::unique_lock lock(m_lock);
                m_finished.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done || stopping(); });
                if (stopping()) {
                    return;
                }
            }
            const bool done = [this] {
                std::lock_guard lock(m_lock);
                return m_done;
            }();
            if (*m_checkpoint && totalEntries() >= kCheckEvery && !(*m_checkpoint)()) {
                stop();
                return;
            }
            if (done) {
                return;
            }
        }
    }

    void stop() {
        m_stop.store(true);
        std::lock_guard lock(m_lock);
        m_wake.notify_all();
    }

    void work(WorkerSlot& slot) {
        Task* task = nullptr;
        for (;;) {
            if (task == nullptr) {
                std::unique_lock lock(m_lock);
                ++m_idle;
                m_wake.wait(lock, [this] { return !m_stack.empty() || m_done || stopping(); });
                --m_idle;
                if (m_stack.empty() || stopping()) {
                    return;
                }
                task = m_stack.back();
                m_stack.pop_back();
            }
            Task* next = walkFolder(*task, slot);
            std::vector<Task*>& children = slot.children;
            std::size_t wake = 0;
            {
                std::lock_guard lock(m_lock);
                m_stack.insert(m_stack.end(), children.rbegin(), children.rend());
                m_outstanding += children.size() + (next != nullptr ? 1 : 0);
                m_outstanding -= 1;
                if (next == nullptr && !m_stack.empty()) {
                    next = m_stack.back();
                    m_stack.pop_back();
                }
                if (m_outstanding == 0) {
                    m_done = true;
                    m_wake.notify_all();
                    m_finished.notify_all();
                } else {
                    wake = std::min(m_idle, m_stack.size());
                }
            }
            // As many idle threads as there are folders waiting, and no more.
            for (; wake > 0; --wake) {
                m_wake.notify_one();
            }
            children.clear();
            release(task);
            task = next;
            if (stopping()) {
                if (task != nullptr) {
                    release(task);
                }
                return;
            }
        }
    }

    // Lists one folder; returns the first subfolder to go on with, the others in slot.children
    // (in reverse listing order, so that the stack gives them back in listing order).
    Task* walkFolder(Task& task, WorkerSlot& slot) {
        slot.children.clear();
        if (stopping()) {
            return nullptr;
        }
        FileDescriptor fd = open(task, slot);
        if (!fd.valid()) {
            m_visitor.unreadable(task.context, slot.state);
            countEntry(slot); // a folder that cannot be listed is reported a second time
            return nullptr;
        }
        m_visitor.opened(task.context, slot.state);
        if (!slot.listing.read(fd.get())) {
            m_visitor.brokenListing(task.context, slot.state);
        }
        std::vector<Task*> found;
        found.swap(slot.children);
        for (const Entry& entry : slot.listing.entries()) {
            if (!countEntry(slot)) {
                break;
            }
            const std::string_view name = slot.listing.name(entry);
            if (entry.kind != Kind::directory) {
                m_visitor.entry(task.context, entry, name, slot.state);
                continue;
            }
            if (isOwnAncestor(task, entry)) {
                continue; // a folder that contains itself (a bind mount): never entered
            }
            if (auto context = m_visitor.enter(task.context, entry, name, slot.state)) {
                auto* child = new Task;
                child->parent = &task;
                task.refs.fetch_add(1, std::memory_order_relaxed);
                child->mountRoot = entry.mountRoot ? child : task.mountRoot;
                child->identity = entry.identity;
                child->context = *context;
                child->name.assign(name);
                found.push_back(child);
            }
        }
        countEntry(slot); // the folder's visit after its entries
        if (stopping()) {
            for (Task* child : found) {
                release(child);
            }
            found.clear();
            found.swap(slot.children);
            return nullptr;
        }
        if (!found.empty()) {
            holdFor(task, std::move(fd), found.size());
        }
        for (Task* child : found) {
            child->anchor = task.anchored ? &task : task.anchor;
            child->stepsFromAnchor = task.anchored ? 1 : task.stepsFromAnchor + 1;
            child->bytesFromAnchor = (task.anchored ? 0 : task.bytesFromAnchor) + child->name.size() + 1;
        }
        Task* next = nullptr;
        if (!found.empty()) {
            next = found.front();
            found.erase(found.begin());
        }
        found.swap(slot.children);
        // slot.children now holds the other subfolders in listing order; the caller pushes
        // them in reverse.
        return next;
    }

    // Keeps the folder's descriptor for its subfolders: for good (an anchor) when it is far from
    // the last anchor, else until each subfolder is open, else not at all (the subfolders are
    // then re-reached from the anchor).
    void holdFor(Task& task, FileDescriptor fd, std::size_t subfolders) {
        const bool far =
            task.parent == nullptr || task.stepsFromAnchor >= kAnchorSteps || task.bytesFromAnchor >= kAnchorBytes;
        if (far && (task.parent == nullptr || m_anchors.fetch_add(1) < m_anchorBudget)) {
            task.anchored = true;
            task.fd = std::move(fd);
            return;
        }
        if (far) {
            m_anchors.fetch_sub(1);
        }
        if (m_pins.fetch_add(1) < m_pinBudget) {
            task.pinned = true;
            task.unopened.store(static_cast<std::uint32_t>(subfolders), std::memory_order_relaxed);
            task.fd = std::move(fd);
            return;
        }
        m_pins.fetch_sub(1);
    }

    FileDescriptor open(Task& task, WorkerSlot& slot) {
        if (task.parent == nullptr) {
            return openFolder(m_rootPath);
        }
        Task& parent = *task.parent;
        FileDescriptor fd;
        if (parent.fd.valid()) {
            fd = openFolderAt(parent.fd.get(), task.name);
        } else {
            // Re-reached from the anchor through the names in between.
            auto& components = slot.components;
            components.clear();
            for (Task* step = &task; step != parent.anchor; step = step->parent) {
                components.emplace_back(step->name);
            }
            std::reverse(components.begin(), components.end());
            fd = openBelow(parent.anchor->fd.get(), components);
        }
        if (parent.pinned && parent.unopened.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            parent.fd.reset();
            m_pins.fetch_sub(1);
        }
        return fd;
    }

    // Whether a subfolder entry of task is one of the folders above it. Within one mount the
    // folders form a tree, so only the folders above the nearest mount root on the way down can
    // come round again: a chain of any depth without mounts costs nothing here.
    static bool isOwnAncestor(const Task& task, const Entry& entry) {
        const Task* first = &task;
        if (!entry.mountRoot) {
            if (task.mountRoot == nullptr) {
                return false;
            }
            first = task.mountRoot->parent;
        }
        for (const Task* step = first; step != nullptr; step = step->parent) {
            if (step->identity == entry.identity) {
                return true;
            }
        }
        return false;
    }

    // Drops one reference; a folder whose subtree is done goes, and with it its hold on the
    // folders above (a loop, not a recursion: chains can be deep).
    void release(Task* task) {
        while (task != nullptr && task->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Task* parent = task->parent;
            if (task->anchored && parent != nullptr) {
                m_anchors.fetch_sub(1);
            }
            if (task->pinned && task->fd.valid()) {
                m_pins.fetch_sub(1);
            }
            delete task;
            task = parent;
        }
    }

    // After the threads are gone: folders never walked (a stopped walk) are let go.
    void drain() {
        for (Task* task : m_stack) {
            release(task);
        }
        m_stack.clear();
    }
};

} // namespace qnt::FolderWalk
