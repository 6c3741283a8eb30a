// The extension-manager list parser on any bytes, with applications to match against.
#include "services/ExtensionsScanner.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Three applications to match against: one with a lowercase "com." bundle ID, one with no bundle
// ID, and one whose ID is upper case and outside "com.".
std::vector<qnt::InstalledApp> sampleApps() {
    std::vector<qnt::InstalledApp> apps(3);
    apps[0].url = "/Applications/Example VPN.app";
    apps[0].bundleID = "com.example.vpn";
    apps[0].name = "Example VPN";
    apps[1].url = "/Applications/Empty.app";
    apps[1].name = "Empty";
    apps[2].url = "/Applications/Filter.app";
    apps[2].bundleID = "NET.FILTERCO";
    apps[2].name = "Filter";
    return apps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and reused for every later input, since the list never changes.
    static const std::vector<qnt::InstalledApp> apps = sampleApps();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> bundleIDs;
    for (const qnt::SystemExtensionInfo& info : qnt::ExtensionsScanner::parseSystemExtensionsList(text, apps)) {
        // Each bundle ID may appear only once in the result, and an application name and path must
        // come together: both set or neither.
        if (!bundleIDs.insert(info.bundleID).second || info.appName.has_value() != info.appPath.has_value()) {
            std::abort();
        }
        (void)info.isPendingUninstall();
    }
    return 0;
}
