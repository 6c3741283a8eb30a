#include "platform/Bookmarks.h"

namespace qnt::Bookmarks {
namespace {

// "QNTB" and a format version byte; a later format gets a new version, never a reused one.
constexpr std::string_view versionTag{"QNTB\x01", 5};

} // namespace

std::optional<std::string> create(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/' || absolutePath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string data(versionTag);
    data.append(absolutePath);
    return data;
}

std::optional<Resolution> resolve(std::string_view data) {
    if (!data.starts_with(versionTag)) {
        return std::nullopt;
    }
    const std::string_view path = data.substr(versionTag.size());
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return Resolution{std::string(path), false};
}

bool startAccessing(std::string_view) {
    return true;
}

} // namespace qnt::Bookmarks
