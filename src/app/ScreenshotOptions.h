#pragma once

#include "app/AppSection.h"
#include "l10n/L10n.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {

// What "--snapshot" and its companions ask of the windowed application, read from the argument
// list and the two environment variables. Pure parsing: nothing here touches the state.
struct ScreenshotOptions {
    // The PNG to write; nothing when "--snapshot" is absent or is the last argument.
    std::optional<std::string> outputPath;
    // "--lang" value that names a language choice (its raw value kept for the settings).
    std::optional<AppLanguage> language;
    std::string languageRawValue;
    // "--section" value that names a sidebar destination.
    std::optional<AppSection> section;
    bool demoScan = false;
    bool captureSheet = false;
    bool windowListCapture = false;
    // Seconds between staging and capture; only the whole seconds are waited.
    double captureDelay = 4.0;
    // "TARNIVALE_SNAPSHOT_CONTENT_SIZE" (width, height in logical pixels) when it is well formed.
    std::optional<std::pair<double, double>> contentSize;

    // delayText / contentSizeText: the environment values, or null when unset.
    [[nodiscard]] static ScreenshotOptions parse(const std::vector<std::string>& arguments, const char* delayText,
                                                 const char* contentSizeText);
    // The same from the process environment.
    [[nodiscard]] static ScreenshotOptions fromEnvironment(const std::vector<std::string>& arguments);

    // The whole seconds of captureDelay in milliseconds.
    [[nodiscard]] int captureDelayMilliseconds() const;
};

namespace ScreenshotParsing {
// A whole text that reads as a finite or infinite real number ("2.9", "-1", "1e3"); no spaces.
[[nodiscard]] std::optional<double> parseReal(std::string_view text);
// "W" "x" "H" with empty parts dropped; exactly two parts, both positive finite numbers.
[[nodiscard]] std::optional<std::pair<double, double>> parseContentSize(std::string_view text);
// The argument after the first exact occurrence of flag; nothing when absent or last.
[[nodiscard]] std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, std::string_view flag);
} // namespace ScreenshotParsing

} // namespace qnt
