#include "platform/UserDefaults.h"

namespace qnt {

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults("");
    return defaults;
}
UserDefaults::UserDefaults(std::string filePath) : m_path(std::move(filePath)) {}
void UserDefaults::setFilePath(std::string filePath) {
    m_path = std::move(filePath);
}
std::string UserDefaults::filePath() const {
    return m_path;
}
void UserDefaults::registerDefaults(const PlistValue::Dict&) {}
std::optional<PlistValue> UserDefaults::object(const std::string&) const {
    return std::nullopt;
}
std::optional<std::string> UserDefaults::string(const std::string&) const {
    return std::nullopt;
}
std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string&) const {
    return std::nullopt;
}
double UserDefaults::doubleValue(const std::string&) const {
    return 0;
}
std::int64_t UserDefaults::integer(const std::string&) const {
    return 0;
}
bool UserDefaults::boolValue(const std::string&) const {
    return false;
}
std::optional<PlistValue::Array> UserDefaults::array(const std::string&) const {
    return std::nullopt;
}
bool UserDefaults::hasStoredValue(const std::string&) const {
    return false;
}
void UserDefaults::set(const std::string&, PlistValue) {}
void UserDefaults::remove(const std::string&) {}
void UserDefaults::load() {}
void UserDefaults::save() const {}

} // namespace qnt
