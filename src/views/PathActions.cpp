/*
 * Copies a path to the clipboard and confirms it with a translated toast on the shared state.
 */
#include "views/PathActions.h"

#include "app/AppState.h"
#include "views/Platform.h"

namespace qnt {

void copyPathWithNotice(AppState& state, const std::string& path) {
    Platform::copyToClipboard(path);
    state.showToast(L10n::t("路径已复制"));
}

} // namespace qnt
