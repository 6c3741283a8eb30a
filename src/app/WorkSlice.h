#pragma once

#include <chrono>
#include <cstddef>

namespace qnt {

// A stretch of work the main thread does between two of the window's events, for work too large
// to do at once (taking a tree apart, detaching what a deletion took from it): it stays well under
// what a user notices, however slow the machine. The caller asks after each unit of work whether
// the slice is over, and goes on in a later event if so. Every such work slices by this one
// length and clock, so that none of them holds the window longer than another.
class WorkSlice {
public:
    WorkSlice() : m_started(Clock::now()) {}

    // Whether the slice is used up, after one more unit of work: its time is spent, or it did
    // kMostUnits of them (events waiting get in at a steady pace however cheap the units are).
    // The clock is read every few units only: a unit may cost less than reading it.
    [[nodiscard]] bool over() {
        ++m_units;
        return m_units == kMostUnits || (m_units % kUnitsPerClockRead == 0 && Clock::now() - m_started >= kLength);
    }

    static constexpr auto kLength = std::chrono::milliseconds(4);
    static constexpr std::size_t kMostUnits = 4096;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kUnitsPerClockRead = 16;

    Clock::time_point m_started;
    std::size_t m_units = 0;
};

} // namespace qnt
