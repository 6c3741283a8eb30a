#pragma once

#include <string>

namespace qnt {

class AppState;

// Puts a path on the clipboard exactly and shows the notice "路径已复制", or, when plain text
// cannot carry the path and it went as a file link, a notice that says so.
void copyPathWithNotice(AppState& state, const std::string& path);
// The same without the notice for a path that plain text carries.
void copyPathQuietly(AppState& state, const std::string& path);

} // namespace qnt
