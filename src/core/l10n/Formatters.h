#pragma once

#include "platform/FileTime.h"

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
// "Jun 5, 2024", "2024年6月5日". Any moment a file system can store, each day as stat shows it
// (the Gregorian calendar all the way back; year 0 before year 1, then -1, -2...).
[[nodiscard]] std::string formattedDate(const FileTime& when);
// The same day followed by its time of day in the language's short style: "Jun 5, 2024, 9:21 PM",
// "2024年6月5日 晚上9:21".
[[nodiscard]] std::string formattedDateTime(const FileTime& when);
// Seconds as translated milliseconds, seconds, or minutes and seconds.
[[nodiscard]] std::string formattedDuration(double seconds);
// A formatted size or count as every surface shows it: where it is a lower bound (part of what it
// counts could not be read), in the translated words for "at least" ("at least 3.0 MB", "3.0 MB
// 以上"); otherwise as it stands.
[[nodiscard]] std::string figureText(std::string figure, bool lowerBound);

// The short name of a character that takes no room or changes the direction of the text around it:
// the direction marks, embeddings, overrides and isolates (U+200E, U+200F, U+061C, U+202A to
// U+202E, U+2066 to U+2069: "LRM", "RLO", "PDI"...), the zero-width space, non-joiner and joiner
// (U+200B to U+200D: "ZWSP", "ZWNJ", "ZWJ"), the word joiner (U+2060: "WJ") and the byte order mark
// (U+FEFF: "BOM"). Null for every other character.
[[nodiscard]] const char* invisibleCharacterName(char32_t c);

// The one-line display form of a name or path (its bytes), as valid UTF-8 that draws on one line,
// in its own order, and shows every character the name holds: a line break (line feed, carriage
// return, next line, line or paragraph separator) as "⏎", a tab as "⇥", another C0 control as its
// control picture ("␛" for escape), DEL as "␡", another C1 control as "⍰", a character that takes
// no room or turns the text's direction as its short name in angle brackets ("<RLO>", "<ZWSP>";
// a joiner or non-joiner that the text draws with, between the pictures of an emoji or in the
// spelling of a script that shapes with it, is kept: UnicodeText::joinerDrawsWithText), and each byte of an
// ill-formed sequence as its value in hexadecimal ("<FF>"), so that two names that differ in such
// bytes, or from a name holding U+FFFD itself, read differently. Spaces at the start or the end (any
// space separator, the no-break and ideographic ones too) show as "␣" each, so that a name of
// spaces, or one that begins or ends with them, shows where it begins and ends; spaces between
// other characters stay as they are. A name (each part of a path between its "/") that holds
// right-to-left letters or digits is isolated, so that the parts of a path never trade places, in
// the direction of its first strong letter: right to left (U+2067 ... U+2069) where that letter is
// written so, else left to right (U+2066 ... U+2069). Everything else, other scripts
// and emoji too, is kept as it is. Only for showing: search, sorting and every file operation use
// the bytes themselves.
enum class EdgeSpaces { marked, kept };
[[nodiscard]] std::string oneLineText(std::string_view bytes, EdgeSpaces edges = EdgeSpaces::marked);

} // namespace qnt
