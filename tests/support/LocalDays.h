#pragma once

#include <cstdint>
#include <ctime>

// Moments of days of the Gregorian calendar counted back past 1582 (as stat counts them), in the
// time zone the test runs in: a test of dates holds wherever it runs.
namespace qnt::test {

// Seconds since 1970 of midnight, UTC, that starts a day.
inline std::int64_t utcMidnight(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t days = era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
    return days * 86'400;
}

// The local time zone's offset from UTC at a moment, as the C library reckons it. Its years end
// near two billion; a moment beyond is moved by whole 400-year cycles just inside, where the zone
// keeps to the same first or last rule as at the moment itself.
inline long localOffset(std::int64_t seconds) {
    constexpr std::int64_t cycle = 146'097LL * 86'400;
    constexpr std::int64_t reach = 1'000'000 * cycle;
    if (seconds > reach) {
        seconds -= ((seconds - reach) / cycle + 1) * cycle;
    } else if (seconds < -reach) {
        seconds += ((-reach - seconds) / cycle + 1) * cycle;
    }
    const std::time_t probe = seconds;
    struct tm local {};
    return ::localtime_r(&probe, &local) != nullptr ? local.tm_gmtoff : 0;
}

// A time of day, local time, of a day.
inline std::int64_t localClock(std::int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
    const std::int64_t utc = utcMidnight(year, month, day) + hour * 3'600 + minute * 60;
    return utc - localOffset(utc);
}

// Noon, local time, of a day: the day whatever the time zone.
inline std::int64_t localNoon(std::int64_t year, unsigned month, unsigned day) {
    return localClock(year, month, day, 12, 0);
}

} // namespace qnt::test
