#include "views/desktop/PathActions.h"

#include "app/AppState.h"
#include "views/desktop/DesktopServices.h"

namespace qnt {

void copyPathWithNotice(AppState& state, const std::string& path) {
    DesktopServices::copyToClipboard(path);
    state.showToast(L10n::t("路径已复制"));
}

} // namespace qnt
