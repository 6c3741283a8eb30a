/*
 * Keeps one process-wide folder picker behind a mutex. setDefault replaces it, and defaultPicker
 * hands out a copy, or a picker that always returns nothing while none is installed.
 */
#include "app/FolderPicker.h"

#include <mutex>
#include <utility>

namespace qnt::FolderPickers {
namespace {
std::mutex pickerLock;
FolderPicker& installed() {
    static FolderPicker picker;
    return picker;
}
} // namespace

void setDefault(FolderPicker picker) {
    std::lock_guard lock(pickerLock);
    installed() = std::move(picker);
}

FolderPicker defaultPicker() {
    std::lock_guard lock(pickerLock);
    if (installed()) {
        return installed();
    }
    return [](const FolderPickerRequest&) -> std::optional<std::string> { return std::nullopt; };
}

} // namespace qnt::FolderPickers
