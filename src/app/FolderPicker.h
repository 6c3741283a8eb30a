#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qnt {

// What a modal folder panel shows: directories only, a single choice.
struct FolderPickerRequest {
    std::string prompt;         // the confirm button's text, translated
    std::string message;        // the explanation above the list, translated
    std::string startDirectory; // the folder the panel opens at
};

// Asks the user for one folder; the chosen path as bytes, or nothing when cancelled.
using FolderPicker = std::function<std::optional<std::string>(const FolderPickerRequest&)>;

namespace FolderPickers {
// The picker new states use. The widgets layer installs its dialog at start-up; until then (and
// in a build without widgets) no folder is ever chosen, as if the user cancelled.
void setDefault(FolderPicker picker);
[[nodiscard]] FolderPicker defaultPicker();
} // namespace FolderPickers

} // namespace qnt
