#include "platform/PathUtils.h"

namespace qnt::PathUtils {
std::string lastComponent(std::string_view path) {
    return std::string(path);
}
std::string extension(std::string_view) {
    return {};
}
std::string deletingLastComponent(std::string_view) {
    return {};
}
std::string appending(std::string_view base, std::string_view component) {
    return std::string(base) + "/" + std::string(component);
}
std::string standardize(std::string_view path) {
    return std::string(path);
}
bool isAbsolute(std::string_view path) {
    return !path.empty() && path[0] == '/';
}
bool isSameOrBelow(std::string_view, std::string_view) {
    return false;
}
std::string toLower(std::string_view text) {
    return std::string(text);
}
bool isValidUtf8(std::string_view) {
    return true;
}
} // namespace qnt::PathUtils
