#include "l10n/Formatters.h"

namespace qnt {
std::string formattedBytesShort(std::int64_t bytes) {
    return std::to_string(bytes) + " B";
}
std::string formattedCount(std::int64_t count) {
    return std::to_string(count);
}
std::string formattedDuration(double seconds) {
    return std::to_string(seconds);
}
} // namespace qnt
