#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qnt {

// A byte count in decimal units, never localised: "999 B", "2 KB", "1.0 MB", "1.23 GB", "2.50 TB".
[[nodiscard]] std::string formattedBytesShort(std::int64_t bytes);
// An integer with "," grouping: "1,234,567".
[[nodiscard]] std::string formattedCount(std::int64_t count);
// A day in the interface language's medium date style, in the local time zone, without the time:
// "Jun 5, 2024", "2024年6月5日".
[[nodiscard]] std::string formattedDate(std::chrono::system_clock::time_point when);
// Seconds as translated milliseconds, seconds, or minutes and seconds.
[[nodiscard]] std::string formattedDuration(double seconds);

// The one-line display form of a name or path (its bytes), as valid UTF-8 that draws on one line
// and shows every character the name holds: a line break (line feed, carriage return, next line,
// line or paragraph separator) as "⏎", a tab as "⇥", another C0 control as its control picture
// ("␛" for escape), DEL as "␡", another C1 control as "⍰", and each ill-formed byte sequence as
// U+FFFD. Spaces at the start or the end (any space separator, the no-break and ideographic ones
// too) show as "␣" each, so that a name of spaces, or one that begins or ends with them, shows
// where it begins and ends; spaces between other characters stay as they are. Everything else,
// other scripts and emoji too, is kept as it is. Only for showing: search, sorting and every file
// operation use the bytes themselves.
enum class EdgeSpaces { marked, kept };
[[nodiscard]] std::string oneLineText(std::string_view bytes, EdgeSpaces edges = EdgeSpaces::marked);

} // namespace qnt
