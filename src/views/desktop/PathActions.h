#pragma once

#include <string>

namespace qnt {

class AppState;

// Puts a path on the clipboard and shows the notice "路径已复制".
void copyPathWithNotice(AppState& state, const std::string& path);

} // namespace qnt
