#include "app/console/BtmParseMode.h"

#include "app/console/ConsoleSupport.h"
#include "services/BTMScanner.h"

namespace qnt::BtmParseMode {

std::string_view enabledText(const std::optional<bool>& enabled) {
    if (!enabled) {
        return "nil";
    }
    return *enabled ? "true" : "false";
}

namespace {

// A text of a record is shown as far as a line can show it: a dump's name may be megabytes long,
// and a copy of it, written out, costs several times that.
constexpr std::size_t kShownTextBytes = 200;

} // namespace

int run(std::string_view dump, std::ostream& out) {
    // Ten are printed: the rest are counted, not kept, so the memory follows the dump's size.
    const BTMScanner::DumpSummary summary = BTMScanner::summarize(dump, 10, kShownTextBytes);
    out << "BTM parsed: " << summary.count << '\n';
    for (const BTMItem& item : summary.first) {
        // The dump is a file from anywhere: its texts are shown, never handed to the terminal.
        out << " - " << ConsoleSupport::printable(item.name) << " | " << ConsoleSupport::printable(item.developer)
            << " | " << ConsoleSupport::printable(item.type) << " | enabled=" << enabledText(item.enabled) << " | "
            << ConsoleSupport::printable(item.identifier) << '\n';
    }
    return 0;
}

} // namespace qnt::BtmParseMode
