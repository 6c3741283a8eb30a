#pragma once

#include "engine/DuplicateFinder.h"

#include <chrono>

namespace qnt::DuplicateFinder {

// Hands the finder's progress to its callback: the stage boundaries always, the records in
// between at most once per throttle interval, each of those with the path being hashed.
class ProgressReporter {
public:
    static constexpr auto throttleInterval = std::chrono::milliseconds(150);

    explicit ProgressReporter(const ProgressCallback& callback) : m_callback(callback) {}

    void always(const DuplicateProgress& record) const {
        if (m_callback) {
            m_callback(record);
        }
    }
    // The interval of the first throttled record counts from here.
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

} // namespace qnt::DuplicateFinder
