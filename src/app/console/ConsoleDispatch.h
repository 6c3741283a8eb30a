#pragma once

#include "app/AppSection.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qnt {

// What the program does with its command line: one console mode, or the windowed application.
enum class ConsoleMode { languageCycle, languageReport, btmParse, featureTest, selfTest, render, window };

// The off-screen rendering request: output file, page and whether "/Applications" is scanned first.
struct RenderRequest {
    std::string outputPath = "preview.png";
    AppSection section = AppSection::analysis;
    bool scan = true;

    bool operator==(const RenderRequest&) const = default;
};

struct ConsoleCommand {
    ConsoleMode mode = ConsoleMode::window;
    std::string dumpText; // btmParse: the whole dump, valid UTF-8
    RenderRequest render; // render only

    bool operator==(const ConsoleCommand&) const = default;
};

// Reads a file as UTF-8 text; nothing when it is missing, unreadable or not UTF-8.
using TextFileReader = std::function<std::optional<std::string>(const std::string& path)>;

namespace ConsoleDispatch {

// Chooses the mode from the process arguments (element 0, the program's path, is not looked at).
// A flag matches only as the whole, case-sensitive argument; the first flag in the order
// "--l10ntest", "--l10n", "--btmparse" (with a readable file), "--featuretest", "--selftest",
// "--render" wins wherever it stands. A flag's value is the argument right after its first
// occurrence, whatever it is. "--btmparse" without a value or with an unreadable file is passed
// over as if it were absent. Pure apart from readText, which is called for "--btmparse" only.
[[nodiscard]] ConsoleCommand dispatch(const std::vector<std::string>& arguments, const TextFileReader& readText);

// The largest dump the program reads; a saved dump of a whole machine is a few megabytes.
inline constexpr std::size_t maxDumpBytes = 64 * 1024 * 1024;

// The reader used by the program: regular files below maxDumpBytes only (a named pipe or a
// device is never waited on), and only when the whole content is well-formed UTF-8.
[[nodiscard]] std::optional<std::string> readUtf8File(const std::string& path);

} // namespace ConsoleDispatch
} // namespace qnt
