#pragma once

#include <QIcon>

#include <functional>
#include <string>

namespace qnt {

// The file icon of an application bundle (or any path), fetched on the main thread.
using AppIconLookup = std::function<QIcon(const std::string& path)>;

namespace AppIcons {
// The platform's icon for the path: the icon theme's icon for its file type.
[[nodiscard]] QIcon iconForFile(const std::string& path);
} // namespace AppIcons

} // namespace qnt
