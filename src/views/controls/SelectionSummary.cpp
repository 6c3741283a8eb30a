/*
 * Fills the pattern through L10n::format with the plain count and the short byte size, for mixed
 * entries or for files only, and converts the result with qs.
 */
#include "views/controls/SelectionSummary.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "views/style/Text.h"

namespace qnt::SelectionSummary {

QString items(std::int64_t count, std::int64_t bytes) {
    return qs(L10n::format("已选 %@ 项 · %@", {Count::plain(count), formattedBytesShort(bytes)}));
}

QString files(std::int64_t count, std::int64_t bytes) {
    return qs(L10n::format("已选 %@ 个文件 · %@", {Count::plain(count), formattedBytesShort(bytes)}));
}

} // namespace qnt::SelectionSummary
