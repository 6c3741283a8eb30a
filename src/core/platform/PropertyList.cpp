#include "platform/PropertyList.h"

namespace qnt {

std::optional<bool> PlistValue::asBool() const {
    return std::nullopt;
}
std::optional<double> PlistValue::asDouble() const {
    return std::nullopt;
}
std::optional<std::int64_t> PlistValue::asInteger() const {
    return std::nullopt;
}
const PlistValue* PlistValue::find(const std::string&) const {
    return nullptr;
}

namespace PropertyList {
std::optional<PlistValue> parse(std::string_view) {
    return std::nullopt;
}
std::optional<PlistValue> readFile(const std::string&, std::size_t) {
    return std::nullopt;
}
std::string toXml(const PlistValue&) {
    return {};
}
std::string toBinary(const PlistValue&) {
    return {};
}
} // namespace PropertyList
} // namespace qnt
