/*
 * Copies a path to the clipboard and shows a notice as a toast: always from copyPathWithNotice,
 * and from copyPathQuietly only when the path went as a file link.
 */
#include "views/desktop/PathActions.h"

#include "app/AppState.h"
#include "views/desktop/DesktopServices.h"

namespace qnt {

namespace {

const char* const copiedAsLink = "路径含有无法作为纯文本粘贴的字符，已复制为文件链接";

} // namespace

void copyPathWithNotice(AppState& state, const std::string& path) {
    state.showToast(L10n::t(DesktopServices::copyPath(path) ? "路径已复制" : copiedAsLink));
}

void copyPathQuietly(AppState& state, const std::string& path) {
    if (!DesktopServices::copyPath(path)) {
        state.showToast(L10n::t(copiedAsLink));
    }
}

} // namespace qnt
