#pragma once

#include <chrono>
#include <cstdint>

namespace qnt {

// A moment as a file system keeps it: whole seconds since the 1970 epoch in 64 bits, as stat
// reports them, and the nanoseconds past that second. One 64-bit count of nanoseconds (the
// system clock's time point) only reaches from 1677-09-21 to 2262-04-11, while ext4, xfs, btrfs
// and tmpfs store times well outside that, and a file from an archive or a device with a wrong
// clock carries them. Ordered as stat orders times: by the second, then the nanosecond.
struct FileTime {
    static constexpr std::int32_t kNanosecondsPerSecond = 1'000'000'000;

    std::int64_t seconds = 0;
    // Always 0 to 999,999,999: the one form of each moment, so that comparing the fields compares
    // the moments.
    std::int32_t nanoseconds = 0;

    constexpr FileTime() noexcept = default;
    // Seconds and nanoseconds as stat gives them; nanoseconds out of their range are carried into
    // the seconds.
    constexpr FileTime(std::int64_t wholeSeconds, std::int64_t nanosecondsPast) noexcept
        : seconds(wholeSeconds + floorDivide(nanosecondsPast, kNanosecondsPerSecond)),
          nanoseconds(static_cast<std::int32_t>(nanosecondsPast - floorDivide(nanosecondsPast, kNanosecondsPerSecond) *
                                                                      kNanosecondsPerSecond)) {}
    // A span since the epoch, in any unit of at most a nanosecond's precision.
    template <class Rep, class Period>
    constexpr explicit FileTime(std::chrono::duration<Rep, Period> sinceEpoch) noexcept : FileTime(split(sinceEpoch)) {}
    // A moment of the system clock (which lies within the years that clock reaches).
    constexpr FileTime(std::chrono::system_clock::time_point when) noexcept
        : FileTime(split(when.time_since_epoch())) {}

    auto operator<=>(const FileTime&) const = default;

private:
    static constexpr std::int64_t floorDivide(std::int64_t value, std::int64_t by) noexcept {
        const std::int64_t quotient = value / by;
        return quotient * by > value ? quotient - 1 : quotient;
    }
    template <class Rep, class Period>
    static constexpr FileTime split(std::chrono::duration<Rep, Period> sinceEpoch) noexcept {
        const auto whole = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
        const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - whole);
        FileTime time;
        time.seconds = whole.count();
        time.nanoseconds = static_cast<std::int32_t>(rest.count());
        return time;
    }
};

} // namespace qnt
