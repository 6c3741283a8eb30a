// The loaded kernel-extension list parser on any bytes.
#include "services/ExtensionsScanner.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Each third-party bundle ID the parser keeps must start with "com.", must not start with
// "com.apple.", and needs at least one character after the prefix.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    qnt::LoadedKernelExtensions loaded = qnt::ExtensionsScanner::parseLoadedKexts(text);
    for (const std::string& bundleID : loaded.thirdParty) {
        if (!bundleID.starts_with("com.") || bundleID.starts_with("com.apple.") || bundleID.size() < 5) {
            std::abort();
        }
    }
    // The Apple count must lie between zero and a twelfth of the input size, e.g. at most 8 for a
    // 100-byte input.
    if (loaded.appleCount < 0 || static_cast<std::size_t>(loaded.appleCount) > size / 12) {
        std::abort();
    }
    return 0;
}
