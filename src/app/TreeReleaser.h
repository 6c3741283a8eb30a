#pragma once

#include "model/FileNode.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <vector>

namespace qnt {

// Lets go of the trees the state no longer shows. A scanned tree may hold a million nodes, and
// freeing them all at once holds the thread that drops the last reference, the main thread when a
// page goes, for a tenth of a second and more. The releaser holds such a tree itself and takes it
// apart in work slices (WorkSlice) between the window's events, node by node as each is held
// by nothing else; a node a page or a walk still holds is looked at again later, and given up to
// its holder after a while. Once nothing is left, the memory goes back to the system (on a pool
// thread). Main thread only.
class TreeReleaser : public QObject {
public:
    explicit TreeReleaser(QObject* parent = nullptr);

    // Takes the tree over; nothing happens to what another holder still uses.
    void release(FileNode::Ptr tree);

private:
    void step();

    // Held by the releaser alone: taken apart.
    std::vector<FileNode::Ptr> m_pending;
    // Held elsewhere too: looked at again, until nobody else holds them or the wait is over.
    std::vector<FileNode::Ptr> m_held;
    std::chrono::steady_clock::time_point m_heldSince;
    QTimer m_timer;
};

} // namespace qnt
