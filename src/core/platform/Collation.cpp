#include "platform/Collation.h"

namespace qnt::Collation {
int localizedStandardCompare(std::string_view a, std::string_view b) {
    return a.compare(b);
}
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    return a.compare(b);
}
} // namespace qnt::Collation
