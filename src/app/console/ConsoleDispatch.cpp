/*
 * Turns the process arguments into one console command by exact flag lookups in a fixed priority
 * order, and supplies the file reader that decides whether "--btmparse" counts.
 */
#include "app/console/ConsoleDispatch.h"

#include "platform/FileReading.h"
#include "platform/PathUtils.h"

#include <string_view>
#include <utility>

namespace qnt::ConsoleDispatch {
namespace {

// Index of the first argument equal to flag, skipping the program's path.
std::optional<std::size_t> find(const std::vector<std::string>& arguments, std::string_view flag) {
    // Starts at 1 to skip the program's path, so fewer than two arguments find nothing.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == flag) {
            return i;
        }
    }
    return std::nullopt;
}

bool has(const std::vector<std::string>& arguments, std::string_view flag) {
    return find(arguments, flag).has_value();
}

// The argument right after the first occurrence of flag.
std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, std::string_view flag) {
    const auto at = find(arguments, flag);
    // A flag in last place has no value. The value is taken as it stands: with "--render
    // --no-scan" the output path is "--no-scan", and scanning is off as well.
    if (!at || *at + 1 >= arguments.size()) {
        return std::nullopt;
    }
    return arguments[*at + 1];
}

RenderRequest renderRequest(const std::vector<std::string>& arguments) {
    RenderRequest request;
    if (auto output = valueAfter(arguments, "--render")) {
        request.outputPath = *output;
    }
    if (auto raw = valueAfter(arguments, "--section")) {
        // A section name that fromRawValue does not know falls back to the analysis page.
        request.section = AppSections::fromRawValue(*raw).value_or(AppSection::analysis);
    }
    request.scan = !has(arguments, "--no-scan");
    return request;
}

// The text of the file named after "--btmparse"; nothing when there is none or it cannot be read.
std::optional<std::string> readDump(const std::vector<std::string>& arguments, const TextFileReader& readText) {
    const auto path = valueAfter(arguments, "--btmparse");
    if (!path || !readText) {
        return std::nullopt;
    }
    return readText(*path);
}

} // namespace

ConsoleCommand dispatch(const std::vector<std::string>& arguments, const TextFileReader& readText) {
    ConsoleCommand command;
    if (has(arguments, "--l10ntest")) {
        command.mode = ConsoleMode::languageCycle;
    } else if (has(arguments, "--l10n")) {
        command.mode = ConsoleMode::languageReport;
    } else if (auto dump = readDump(arguments, readText)) {
        command.mode = ConsoleMode::btmParse;
        command.dumpText = std::move(*dump);
    } else if (has(arguments, "--featuretest")) {
        command.mode = ConsoleMode::featureTest;
    } else if (has(arguments, "--selftest")) {
        command.mode = ConsoleMode::selfTest;
    } else if (has(arguments, "--render")) {
        command.mode = ConsoleMode::render;
        command.render = renderRequest(arguments);
    }
    return command;
}

std::optional<std::string> readUtf8File(const std::string& path) {
    // Bytes that are not well-formed UTF-8 give nothing, and dispatch then treats "--btmparse" as
    // absent.
    auto bytes = FileReading::readRegularFile(path, maxDumpBytes);
    if (!bytes || !PathUtils::isValidUtf8(*bytes)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace qnt::ConsoleDispatch
