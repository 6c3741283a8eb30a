/*
 * Turns deletion outcomes into the text the interface shows: a standard key for matching paths, a
 * short list of failures, a count of successes and failures, and the notice after a permanent
 * deletion. batchAlert builds on failureCount and failureLines, and both read the same outcomes in
 * their given order.
 */
#include "app/DeletionSummary.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "platform/PathUtils.h"

#include <algorithm>

namespace qnt::DeletionSummary {

std::string pathKey(std::string_view path) {
    return PathUtils::standardize(path);
}

std::string failureLines(const std::vector<DeletionOutcome>& outcomes) {
    std::string lines;
    int listed = 0;
    for (const auto& outcome : outcomes) {
        if (outcome.success) {
            continue;
        }
        // The limit is checked before a separator is added, so with six failures only the first
        // four are joined and no line feed trails them.
        if (listed == 4) {
            break;
        }
        if (listed > 0) {
            lines += '\n';
        }
        // An outcome without a message of its own gets the general translated reason.
        lines += L10n::format("• %@：%@", {oneLineText(PathUtils::lastComponent(outcome.url)),
                                           outcome.message ? *outcome.message : L10n::t("删除失败")});
        ++listed;
    }
    return lines;
}

std::int64_t failureCount(const std::vector<DeletionOutcome>& outcomes) {
    return std::count_if(outcomes.begin(), outcomes.end(), [](const DeletionOutcome& o) { return !o.success; });
}

std::string batchAlert(const std::vector<DeletionOutcome>& outcomes) {
    const std::int64_t failures = failureCount(outcomes);
    // Successes are whatever did not fail: ten outcomes with three failures give seven.
    const auto successes = static_cast<std::int64_t>(outcomes.size()) - failures;
    return L10n::format("成功 %@ 项，失败 %@ 项。\n\n%@",
                        {Count::plain(successes), Count::plain(failures), failureLines(outcomes)});
}

std::string permanentNotice(std::int64_t bytes) {
    return L10n::format("已永久删除：约 %@", {formattedBytesShort(bytes)});
}

} // namespace qnt::DeletionSummary
