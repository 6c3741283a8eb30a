// The launchd job-list parser on any bytes.
#include "services/ExtensionsScanner.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [label, status] : qnt::ExtensionsScanner::parseLaunchctlList(text)) {
        // Every job needs a non-empty label, and a pid, if the parser set one, must hold text: an
        // unset pid passes, but an empty string aborts.
        if (label.empty() || (status.pid && status.pid->empty())) {
            std::abort();
        }
    }
    return 0;
}
