#pragma once

#include <string>
#include <string_view>

namespace qnt::ExplanationLocalizer {

// Simplified-Chinese text in Traditional Chinese: ICU's "Simplified-Traditional" transliteration
// (bytes that are not UTF-8 are kept as they are, and so is everything when the transform is
// unavailable), then the
// usual Taiwanese terms in place of the mainland ones ("文件夾" to "資料夾", "緩存" to "快取", ...).
// Thread-safe.
[[nodiscard]] std::string toTraditional(std::string_view text);

} // namespace qnt::ExplanationLocalizer
