#include "app/TreeReleaser.h"

#include "app/AppStateJobs.h"
#include "app/WorkSlice.h"
#include "platform/FreedMemory.h"

#include <utility>

namespace qnt {

namespace {

// How often nodes held elsewhere are looked at, and how long they are waited for.
constexpr int kHeldCheckMilliseconds = 250;
constexpr auto kHeldWait = std::chrono::minutes(2);

} // namespace

TreeReleaser::TreeReleaser(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TreeReleaser::step);
}

void TreeReleaser::release(FileNode::Ptr tree) {
    if (!tree) {
        return;
    }
    m_pending.push_back(std::move(tree));
    // First once the change that let it go is handled: the pages drop what they built from it.
    if (!m_timer.isActive() || m_timer.remainingTime() > 0) {
        m_timer.start(0);
    }
}

void TreeReleaser::step() {
    WorkSlice slice;
    while (!m_pending.empty()) {
        FileNode::Ptr node = std::move(m_pending.back());
        m_pending.pop_back();
        if (node.use_count() > 1) {
            if (m_held.empty()) {
                m_heldSince = std::chrono::steady_clock::now();
            }
            m_held.push_back(std::move(node));
        } else {
            // Its children come here first, so that the node itself dies without a subtree.
            for (auto& child : node->children) {
                m_pending.push_back(std::move(child));
            }
            node->children.clear();
        }
        if (slice.over()) {
            m_timer.start(0);
            return;
        }
    }
    if (!m_held.empty()) {
        const bool waitOver = std::chrono::steady_clock::now() - m_heldSince >= kHeldWait;
        std::vector<FileNode::Ptr> stillHeld;
        for (auto& node : m_held) {
            if (node.use_count() == 1) {
                m_pending.push_back(std::move(node));
            } else if (!waitOver) {
                stillHeld.push_back(std::move(node));
            }
        }
        m_held = std::move(stillHeld);
        if (!m_pending.empty() || !m_held.empty()) {
            m_timer.start(m_pending.empty() ? kHeldCheckMilliseconds : 0);
            return;
        }
    }
    // Trimming a large heap takes a while too; any thread may do it.
    startOn(appStatePool(), [] { FreedMemory::giveBack(); });
}

} // namespace qnt
