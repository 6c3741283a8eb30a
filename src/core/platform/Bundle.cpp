#include "platform/Bundle.h"

namespace qnt::Bundle {
std::string resourcesDirectory() {
    return {};
}
void setResourcesDirectory(std::string) {}
std::optional<std::string> pathForResource(const std::string&, const std::string&) {
    return std::nullopt;
}
std::optional<std::string> infoValue(const std::string&) {
    return std::nullopt;
}
} // namespace qnt::Bundle
