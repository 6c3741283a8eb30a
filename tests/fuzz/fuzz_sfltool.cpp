// The background-task dump parser on any bytes: no crash, hang or out-of-bounds read, and every
// record it returns has a name and an id of its own.
#include "services/BTMScanner.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unordered_set<std::string> ids;
    for (const qnt::BTMItem& item : qnt::BTMScanner::parse(text)) {
        if (item.name.empty() || !ids.insert(item.id).second) {
            std::abort();
        }
    }
    (void)qnt::BTMScanner::isRecordHeader(text);
    return 0;
}
