#pragma once

namespace qnt::FontScale {

// The factor every text style is scaled by, from a stored "fontScale": not above 0 gives 1.15,
// above 10 is a percentage, otherwise the value itself.
[[nodiscard]] double factorFor(double storedFontScale);
// factorFor of the current "fontScale" user default, read afresh on every call.
[[nodiscard]] double factor();

} // namespace qnt::FontScale
