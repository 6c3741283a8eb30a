/*
 * Turns the argument list and two environment texts into ScreenshotOptions. Each flag is matched
 * exactly, anywhere in the list. A value that fails to parse or is out of range leaves its
 * default. The delay becomes whole-second milliseconds, capped to fit an int.
 */
#include "app/ScreenshotOptions.h"
#include "platform/ClassicNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace qnt {

namespace ScreenshotParsing {

std::optional<double> parseReal(std::string_view text) {
    return ClassicNumbers::parseReal(text);
}

std::optional<std::pair<double, double>> parseContentSize(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Splits on every 'x' and drops empty pieces: "800x600" and "x800xx600x" both give two parts,
    // "800" gives one and "1x2x3" gives three. The loop runs up to text.size() inclusive so the
    // piece after the last 'x' is taken, and find's npos is clamped to the size.
    while (start <= text.size()) {
        const std::size_t cut = std::min(text.find('x', start), text.size());
        if (cut > start) {
            parts.push_back(text.substr(start, cut - start));
        }
        start = cut + 1;
    }
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto width = parseReal(parts[0]);
    const auto height = parseReal(parts[1]);
    // A window cannot take a negative, zero or endless size; such a value is ignored like a
    // malformed one.
    const auto usable = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0; };
    if (!usable(width) || !usable(height)) {
        return std::nullopt;
    }
    return std::pair{*width, *height};
}

std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, std::string_view flag) {
    // Only the first occurrence counts, and whatever follows it is the value, even another flag:
    // {"--snapshot", "--lang"} gives "--lang".
    const auto it = std::find(arguments.begin(), arguments.end(), flag);
    if (it == arguments.end() || std::next(it) == arguments.end()) {
        return std::nullopt;
    }
    return *std::next(it);
}

} // namespace ScreenshotParsing

ScreenshotOptions ScreenshotOptions::parse(const std::vector<std::string>& arguments, const char* delayText,
                                           const char* contentSizeText) {
    using namespace ScreenshotParsing;
    ScreenshotOptions options;
    const auto has = [&](std::string_view flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    options.outputPath = valueAfter(arguments, "--snapshot");
    if (delayText != nullptr) {
        // A negative or endless wait cannot be waited: such a value keeps the default.
        if (const auto delay = parseReal(delayText); delay && std::isfinite(*delay) && *delay >= 0) {
            options.captureDelay = *delay;
        }
    }
    if (const auto raw = valueAfter(arguments, "--lang")) {
        // An unrecognised language leaves both fields untouched, so languageRawValue stays empty
        // whenever language is nothing.
        if (const auto language = AppLanguages::fromRawValue(*raw)) {
            options.language = language;
            options.languageRawValue = *raw;
        }
    }
    if (const auto raw = valueAfter(arguments, "--section")) {
        options.section = AppSections::fromRawValue(*raw);
    }
    options.demoScan = has("--demo-scan");
    options.captureSheet = has("--snapshot-sheet");
    options.windowListCapture = has("--cg-snapshot");
    if (contentSizeText != nullptr) {
        options.contentSize = parseContentSize(contentSizeText);
    }
    return options;
}

ScreenshotOptions ScreenshotOptions::fromEnvironment(const std::vector<std::string>& arguments) {
    return parse(arguments, std::getenv("TARNIVALE_SNAPSHOT_DELAY"), std::getenv("TARNIVALE_SNAPSHOT_CONTENT_SIZE"));
}

int ScreenshotOptions::captureDelayMilliseconds() const {
    // The integer division makes maxSeconds times 1000 fit in an int. Truncation keeps whole
    // seconds, so a delay of 2.9 gives 2000.
    constexpr double maxSeconds = std::numeric_limits<int>::max() / 1000;
    return static_cast<int>(std::min(std::trunc(captureDelay), maxSeconds)) * 1000;
}

} // namespace qnt
