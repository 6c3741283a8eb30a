#include "app/console/BtmParseMode.h"

#include "app/console/ConsoleSupport.h"
#include "services/BTMScanner.h"

#include <algorithm>
#include <vector>

namespace qnt::BtmParseMode {

std::string_view enabledText(const std::optional<bool>& enabled) {
    if (!enabled) {
        return "nil";
    }
    return *enabled ? "true" : "false";
}

int run(std::string_view dump, std::ostream& out) {
    const std::vector<BTMItem> items = BTMScanner::parse(dump);
    out << "BTM parsed: " << items.size() << '\n';
    for (std::size_t i = 0; i < std::min<std::size_t>(items.size(), 10); ++i) {
        const BTMItem& item = items[i];
        // The dump is a file from anywhere: its texts are shown, never handed to the terminal.
        out << " - " << ConsoleSupport::printable(item.name) << " | " << ConsoleSupport::printable(item.developer)
            << " | " << ConsoleSupport::printable(item.type) << " | enabled=" << enabledText(item.enabled) << " | "
            << ConsoleSupport::printable(item.identifier) << '\n';
    }
    return 0;
}

} // namespace qnt::BtmParseMode
