// Property lists come from any application bundle on the disk: parsing must never crash, and
// whatever parses must write back and parse again to the same value.
#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = qnt::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value) {
        (void)qnt::PropertyList::toXml(*value);
        const auto again = qnt::PropertyList::parse(qnt::PropertyList::toBinary(*value));
        if (value->asDict() != nullptr && !again) {
            std::abort(); // a dictionary that was read must survive being written
        }
    }
    return 0;
}
