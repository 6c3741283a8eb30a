#pragma once

#include "services/DeletionService.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qnt::DeletionSummary {

// The one normal form in which deleted paths are matched against the tree, the leftovers and the
// application list: the lexical standard form, compared byte for byte (no trailing slash).
[[nodiscard]] std::string pathKey(std::string_view path);

// Failed outcomes as "• name：reason" lines, at most the first four, joined by line feeds.
[[nodiscard]] std::string failureLines(const std::vector<DeletionOutcome>& outcomes);
[[nodiscard]] std::int64_t failureCount(const std::vector<DeletionOutcome>& outcomes);
// "成功 n 项，失败 m 项。" above a blank line and the failure lines (file nodes, System Data).
[[nodiscard]] std::string batchAlert(const std::vector<DeletionOutcome>& outcomes);

// The notice after a fully successful permanent deletion of about `bytes` (the Trash notices
// differ per operation).
[[nodiscard]] std::string permanentNotice(std::int64_t bytes);

} // namespace qnt::DeletionSummary
