#include "platform/PreferredLanguages.h"

namespace qnt::PreferredLanguages {
std::vector<std::string> current() {
    return {};
}
std::vector<std::string> fromEnvironment(const std::function<const char*(const char*)>&) {
    return {};
}
} // namespace qnt::PreferredLanguages
