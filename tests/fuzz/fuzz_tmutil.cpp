// The local-snapshot list parser on any bytes.
#include "engine/SystemDataScanner.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto snapshots = qnt::SystemDataScanner::parseLocalSnapshots(text);
    constexpr std::string_view prefix = "com.apple.TimeMachine.";
    // There is at most one snapshot per line, so the limit is the newline count plus one, e.g. two
    // for "a\nb".
    if (snapshots.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1) {
        std::abort();
    }
    for (const auto& snapshot : snapshots) {
        // The id's last character must not be whitespace, so the parser has to strip trailing
        // spaces and line endings.
        const bool padded = std::string_view(" \t\r\n\v\f").find(snapshot.id.back()) != std::string_view::npos;
        // Each id keeps the Time Machine prefix and stays on one line, and its name is no longer
        // than the part after the prefix, e.g. at most 4 characters for
        // "com.apple.TimeMachine.abcd".
        if (!snapshot.id.starts_with(prefix) || padded || snapshot.name.size() > snapshot.id.size() - prefix.size() ||
            snapshot.id.find('\n') != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
