#pragma once

#include <string>
#include <string_view>

namespace qnt::ExplanationLocalizer {

// Simplified-Chinese text in Traditional Chinese: ICU's "Simplified-Traditional" transliteration
// (the text is kept when the transform is unavailable or the text is not valid UTF-8), then the
// usual Taiwanese terms in place of the mainland ones ("文件夾" to "資料夾", "緩存" to "快取", ...).
// Thread-safe.
[[nodiscard]] std::string toTraditional(std::string_view text);

} // namespace qnt::ExplanationLocalizer
