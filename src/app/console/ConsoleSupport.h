#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qnt {
struct DeletionOutcome;
}

// Small text and file helpers shared by the console self-test and feature test.
namespace qnt::ConsoleSupport {

// A byte count in the file style of the console reports: decimal units (1 KB = 1,000 bytes),
// "B" below 1,000 bytes, whole kilobytes, megabytes with one decimal and larger units with two,
// trailing zero decimals dropped, "." always: "0 B", "999 B", "2 KB", "2 MB", "1.5 MB", "1.23 GB".
// Negative counts are shown as 0 B.
[[nodiscard]] std::string byteCount(std::int64_t bytes);

// text as it may go to a terminal: every control character written out ("\n", "\r", "\t", else
// "\x1B" or, for the C1 range, "\u009B"), every character that takes no room or turns the text's
// direction (invisibleCharacterName) as "\u202E", and every byte that is not UTF-8 as "\xFF", so
// that a name from disk or from a dump file can neither drive the terminal nor read otherwise than
// it is. Other text is unchanged.
[[nodiscard]] std::string printable(std::string_view text);

// text made exactly width UTF-16 code units long: cut at the end or filled with spaces on the
// right. A character outside the basic plane that would be split is left out (and replaced by a
// space); a byte that is not UTF-8 counts as one unit and is kept as it is.
[[nodiscard]] std::string fitted(std::string_view text, std::size_t width);

// A new random (version 4) UUID in its standard upper-case form, 36 characters.
[[nodiscard]] std::string newUuid();

// The platform's temporary folder joined with name by one "/": $TMPDIR as it is set (made absolute
// against the working folder), also where it names no folder, so that a step that cannot make its
// file there says so and why; "/tmp" only where TMPDIR is unset or empty.
[[nodiscard]] std::string temporaryPath(std::string_view name);

// For the ❌ line of a deletion step whose own file was at path: where the deletion refuses that
// place (a temporary folder under /var, as /var/tmp), a note naming the temporary folder as a
// protected place; else "".
[[nodiscard]] std::string protectedPlaceNote(const std::string& path);

// Writes bytes to path (created or truncated, never through a link): nothing, or "<path>: <why>"
// when not all of them could be written (a full disk).
[[nodiscard]] std::optional<std::string> writeBytes(const std::string& path, std::string_view bytes);
// Writes size bytes of value to path, the same way.
[[nodiscard]] std::optional<std::string> writeFilled(const std::string& path, std::size_t size, unsigned char value);

// Takes back a test's move to the Trash, whatever its outcome, so that the test leaves nothing in
// the Trash: the item goes back from its Trash location to original with its record dropped, and
// the Trash folders the move made are removed where they are empty (nothing else is). Errors are
// ignored (the item then stays in the Trash with its record, and so do its folders).
void putBackFromTrash(const DeletionOutcome& outcome, const std::string& original);

} // namespace qnt::ConsoleSupport
